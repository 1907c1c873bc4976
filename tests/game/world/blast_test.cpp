// The area blast: falloff, push directions, the geometry that must stay finite, and
// which kinematic bodies are broken loose, with real Bullet bodies.
#include "tests/game/world/world_fixture.h"

namespace worldtest {
namespace {

using game::world::MyExplosion;

class Blast : public WorldYard {
 protected:
  // A weightless 1 kg ball on "Props".
  static std::string ball(const std::string& name, Vec3 at) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "object \"%s\" layer=\"Props\"\n  position %g %g %g\n  component Rigidbody\n    useGravity = false\n"
                  "  end\n  component SphereCollider\n    radius = 0.2\n  end\nend\n",
                  name.c_str(), double(at.x), double(at.y), double(at.z));
    return buf;
  }
  static std::string blast(float radius, const char* direction, float push = 100) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "object \"Blast\"\n  position 0 1 0\n  component MyExplosion\n    Radius = %g\n    pushForce = %g\n"
                  "    forceDirection = %s\n    DetectLayer = [\"Props\"]\n  end\nend\n",
                  double(radius), double(push), direction);
    return buf;
  }
  Vec3 v(const std::string& name) { return body(name).velocity(); }
};

TEST_F(Blast, FalloffRunsFromCentreToRim) {
  struct Case {
    float distance, radius, expected;
  };
  const Case cases[] = {{0, 5, 1},  {2.5f, 5, 0.5f}, {5, 5, 0},           {7, 5, 0},
                        {0, 0, 0},  {1, 0, 0},       {0, -2, 0},          {NAN, 5, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(MyExplosion::falloff(c.distance, c.radius), c.expected) << c.distance << " of " << c.radius;
}

// Full push at the centre, none at the rim or beyond it, never inwards, always finite.
TEST_F(Blast, PushesOutwardByDistance) {
  yard(blast(5, "Forward") + ball("Centre", {0, 1, 0}) + ball("Above", {0, 3, 0}) + ball("Mid", {2.5f, 1, 0}) +
       ball("Rim", {5, 1, 0}) + ball("Beyond", {0, 1, -5.15f}));
  step(2);  // the blast at its first frame's delayed calls; its forces act in the next step
  const float full = 100 * 0.02f;
  EXPECT_NEAR(glm::length(v("Centre")), full, full * 0.01f);
  EXPECT_NEAR(glm::length(v("Above")), full * 0.6f, full * 0.01f);
  EXPECT_NEAR(v("Above").y, 0.f, 1e-4f) << "straight above: pushed across, not down";
  EXPECT_NEAR(v("Mid").x, full * 0.5f, full * 0.01f) << "faces the ball, pushes it away";
  EXPECT_NEAR(glm::length(v("Rim")), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(v("Beyond")), 0.f, 1e-5f) << "beyond the rim: not pulled in";
  for (const char* n : {"Centre", "Above", "Mid", "Rim", "Beyond"}) {
    EXPECT_TRUE(finite(v(n))) << n;
    EXPECT_TRUE(finite(body(n).angularVelocity())) << n;
  }
  EXPECT_EQ(roots("Blast"), 0) << "the blast removes itself";
}

TEST_F(Blast, DirectionModes) {
  struct Case {
    const char* mode;
    Vec3 expected;  // for a ball 2.5 m along +x: half strength
  };
  const Case cases[] = {{"Forward", {1, 0, 0}}, {"Up", {0, 1, 0}}, {"Forward_Up", {1, 0.5f, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    yard(blast(5, c.mode) + ball("Mid", {2.5f, 1, 0}));
    step(2);
    const Vec3 got = v("Mid"), want = c.expected * (100 * 0.02f * 0.5f);
    EXPECT_NEAR(glm::length(got - want), 0.f, 0.01f) << got.x << " " << got.y << " " << got.z;
  }
}

TEST_F(Blast, ZeroRadiusStaysFinite) {
  yard(blast(0, "Forward_Up") + ball("Centre", {0, 1, 0}));
  step(2);
  EXPECT_TRUE(finite(v("Centre")));
  EXPECT_NEAR(glm::length(v("Centre")), 0.f, 1e-5f);
  EXPECT_EQ(roots("Blast"), 0);
}

// Only kinematic car parts are broken loose; another kinematic body neither moves nor
// is copied.
TEST_F(Blast, BreaksLooseOnlyTaggedKinematicParts) {
  const std::string kinematic = R"(
object "Part" tag="Trafficcarparts" layer="Props"
  position 1 1 1
  component Rigidbody
    isKinematic = true
  end
  component BoxCollider
  end
end
object "Post" layer="Props"
  position -1 1 1
  component Rigidbody
    isKinematic = true
  end
  component BoxCollider
  end
end
)";
  yard(blast(5, "Forward_Up") + kinematic);
  step(2);
  EXPECT_FALSE(obj("Part").activeSelf());
  ASSERT_EQ(roots("Part(Clone)"), 1);
  engine::GameObject* loose = nullptr;
  for (engine::GameObject* r : w().sceneRoots())
    if (r->name() == "Part(Clone)") loose = r;
  auto* looseBody = loose->getComponent<engine::Rigidbody>();
  EXPECT_FALSE(looseBody->isKinematic);
  EXPECT_GT(glm::length(looseBody->velocity()), 0.1f);
  EXPECT_TRUE(finite(looseBody->angularVelocity()));
  EXPECT_GT(glm::length(looseBody->angularVelocity()), 0.1f) << "it tumbles";

  EXPECT_EQ(roots("Post(Clone)"), 0);
  seconds(1);
  EXPECT_NEAR(glm::length(pos("Post") - Vec3(-1, 1, 1)), 0.f, 1e-5f);
  seconds(4.1f);
  EXPECT_EQ(roots("Part(Clone)"), 0) << "loose parts live 5 s";
}

}  // namespace
}  // namespace worldtest
