// Props that fly off a blow, barrels that blow up at the hero's touch, the kick on
// traffic cars and the wreck tint, on the world yard with the real prefabs.
#include <algorithm>

#include "tests/game/world/world_fixture.h"

namespace worldtest {
namespace {

class Props : public WorldYard {};

// A trigger volume striking what it overlaps from the first physics step on.
std::string striker(const std::string& name, const std::string& tag, Vec3 at) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "object \"%s\" tag=\"%s\"\n  position %g %g %g\n  component BoxCollider\n    isTrigger = true\n"
                "    size = 0.6 0.6 0.6\n  end\nend\n",
                name.c_str(), tag.c_str(), double(at.x), double(at.y), double(at.z));
  return buf;
}

TEST_F(Props, BlowStrengthDependsOnStrikerAndTreeTag) {
  struct Case {
    const char* prefab;
    float mass;
    float strikerHeight;  // where the striker overlaps the prop, above its pivot
    const char* name;
    const char* tag;
    float force;  // 0: not struck
  };
  const Case cases[] = {
      {"World_Crate", 1, 0, "RightHand", "Hit", 100},     {"World_Crate", 1, 0, "RightFoot", "Hit", 100},
      {"World_Crate", 1, 0, "LeftHand", "Hit", 500},      {"World_Crate", 1, 0, "KickReach", "HammerJump", 500},
      {"World_Tree", 0.3f, 1, "RightHand", "Hit", 10},    {"World_Tree", 0.3f, 1, "LeftHand", "Hit", 50},
      {"World_Crate", 1, 0, "LeftHand", "Untagged", 0},   {"World_Tree", 0.3f, 1, "LeftHand", "Player", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefab) + " struck by " + c.name + " tagged " + c.tag);
    const Vec3 at(0, 3, 0);  // in the air: only the blow moves it
    yard("object \"Prop\" prefab=\"" + std::string(c.prefab) + "\"\n  position 0 3 0\nend\n" +
         striker(c.name, c.tag, at + Vec3(0, c.strikerHeight, 0)));
    step(1);  // the blow lands in this step; its forces act in the next
    auto& prop = *obj("Prop").getComponent<game::world::ProbAI>();
    auto& source = *obj("Prop").getComponent<engine::AudioSource>();
    EXPECT_FALSE(source.isPlaying());
    step(1);
    if (c.force == 0) {
      EXPECT_TRUE(body("Prop").isKinematic);
      seconds(0.5f);
      EXPECT_NEAR(glm::length(pos("Prop") - at), 0.f, 1e-4f);
      EXPECT_FALSE(source.isPlaying());
      continue;
    }
    EXPECT_FLOAT_EQ(prop.force, c.force);
    EXPECT_FALSE(body("Prop").isKinematic);
    // Up and forward (the striker's axes: world y and z) as plain forces over one step.
    const float dv = c.force * 0.02f / c.mass;
    const Vec3 v = body("Prop").velocity();
    EXPECT_NEAR(v.z, dv, dv * 0.03f);
    // Gravity has had the step of the blow and the next.
    EXPECT_NEAR(v.y, dv - 2 * 9.81f * 0.02f, dv * 0.03f + 0.01f);
    seconds(0.1f);
    EXPECT_TRUE(source.isPlaying());
  }
}

TEST_F(Props, BarrelBlowsUpWhenTheHeroRunsIntoIt) {
  const std::string runner = R"(
object "Runner" tag="Player"
  position 0 0.6 -3
  component Rigidbody
    mass = 70
    useGravity = false
  end
  component SphereCollider
    radius = 0.5
  end
end
object "Barrel" prefab="World_Barrel"
end
object "Other" prefab="World_Barrel"
  position 8 0 0
end
object "Rock"
  position 8 0.6 -3
  component Rigidbody
    useGravity = false
  end
  component SphereCollider
    radius = 0.5
  end
end
)";
  yard(runner);
  body("Runner").setVelocity(Vec3(0, 0, 6));
  body("Rock").setVelocity(Vec3(0, 0, 6));
  for (int i = 0; i < 60 && roots("ExplosionProp(Clone)") == 0; ++i) step(1);
  ASSERT_EQ(roots("ExplosionProp(Clone)"), 1) << "the hero's touch sets the barrel off";
  EXPECT_TRUE(active("Barrel"));
  seconds(0.52f);
  EXPECT_FALSE(active("Barrel"));
  EXPECT_TRUE(active("Other")) << "a touch by anything else does nothing";
  seconds(4.5f);
  EXPECT_EQ(roots("ExplosionProp(Clone)"), 0) << "the effect clears itself away";
}

class Kick : public WorldYard {
 protected:
  // Two cars facing +z, 20 m apart, and a kick limb waiting out of reach.
  void street() {
    yard(R"(
object "CarA" prefab="World_TrafficCar"
  position -10 0 0
end
object "CarB" prefab="World_TrafficCar"
  position 10 0 0
end
object "Crate" prefab="World_Crate"
  position 0 0.5 -10
end
object "Limb"
  position 0 20 -30
  component SphereCollider
    isTrigger = true
    radius = 0.5
  end
  component Kickcollidercontrols
  end
end
)");
  }
  game::world::Kickcollidercontrols& limb() { return *obj("Limb").getComponent<game::world::Kickcollidercontrols>(); }
  void kickAt(Vec3 p) {
    obj("Limb").transform().setPosition(p);
    step(1);  // the trigger meets what is there now
  }
};

TEST_F(Kick, OutsideTheKickStateOnlyLogs) {
  street();
  game::hero::BasicBehaviour::kick_mode = false;
  kickAt(pos("CarA") + Vec3(0.6f, 0.8f, 1.9f));  // on the hood
  EXPECT_TRUE(engine::Log::contains("Hood-TrafficCar"));
  kickAt(pos("Crate"));
  step(1);
  EXPECT_LT(glm::length(body("CarA").velocity()), 0.05f);
  EXPECT_EQ(roots("ExplosionCar(Clone)"), 0);
  seconds(2.5f);
  EXPECT_TRUE(active("CarA"));
  EXPECT_FALSE(limb().tempcar);
  // A root-level collider (fewer than three ancestors) is not a car and is not logged.
  for (const std::string& line : engine::Log::lines()) EXPECT_EQ(line.find("Crate-"), std::string::npos) << line;
}

TEST_F(Kick, KickedCarFliesBurstsAndGoes) {
  street();
  game::hero::BasicBehaviour::kick_mode = true;
  kickAt(pos("CarA") + Vec3(0.6f, 0.8f, 1.9f));  // the front corner: hood, wheel and chassis
  // Several parts met in one kick throw the car once.
  EXPECT_EQ(roots("ExplosionCar(Clone)"), 1);
  step(1);
  const Vec3 v = body("CarA").velocity();
  EXPECT_NEAR(v.z, 20.f, 1.f) << "20000 along the kick's forward, on 1000 kg";
  EXPECT_EQ(limb().tempcar.get(), &obj("CarA"));
  // The blast breaks the car's parts loose: dynamic copies fly, the parts go dark.
  seconds(0.3f);
  EXPECT_FALSE(obj("CarA/Body/Parts/Hood").activeSelf());
  EXPECT_GE(roots("Hood(Clone)"), 1);
  EXPECT_TRUE(obj("CarA/Chassis").getComponent<game::world::Change_Color>()->isDestroy)
      << "the cabin blown off tints the wreck";
  seconds(2.f);
  EXPECT_FALSE(active("CarA"));
  EXPECT_TRUE(active("CarB"));
  seconds(3.f);
  EXPECT_EQ(roots("Hood(Clone)"), 0) << "loose parts live 5 s";
}

TEST_F(Kick, SecondCarWithinTwoSecondsTakesTempcar) {
  street();
  game::hero::BasicBehaviour::kick_mode = true;
  kickAt(pos("CarA") + Vec3(0.6f, 0.8f, 1.9f));
  seconds(1.f);
  kickAt(pos("CarB") + Vec3(0.6f, 0.8f, 1.9f));
  EXPECT_EQ(limb().tempcar.get(), &obj("CarB"));
  obj("Limb").transform().setPosition(Vec3(0, 20, -30));
  seconds(1.f);  // the first kick's switch-off falls due: it takes the second car
  EXPECT_FALSE(active("CarB"));
  EXPECT_TRUE(active("CarA"));
  seconds(1.5f);
  EXPECT_TRUE(active("CarA")) << "the first car stays in the scene, thrown away";
}

TEST_F(Props, WreckTintConvergesOnTheDestroyedColour) {
  yard(R"(
object "Wreck"
  component MeshRenderer
    mesh = "cube"
    color = 1 1 1 1
  end
  component Change_Color
    DestroyedColor = 0 0 0 1
  end
end
object "Odd"
  component MeshRenderer
    mesh = "cube"
  end
  component Change_Color
    materialIndex = 3
  end
end
)");
  auto& tint = *obj("Wreck").getComponent<game::world::Change_Color>();
  auto& look = *obj("Wreck").getComponent<engine::MeshRenderer>();
  seconds(1.f);
  EXPECT_FLOAT_EQ(look.materialColor(0).r, 1.f) << "nothing before Set_Destroyed_Color";
  w().callOperation(obj("Wreck"), "Set_Destroyed_Color", {}, "test");
  w().callOperation(obj("Odd"), "Set_Destroyed_Color", {}, "test");
  EXPECT_TRUE(tint.isDestroy);
  seconds(3.f);
  EXPECT_LT(look.materialColor(0).r, 0.05f);
  EXPECT_FLOAT_EQ(look.materialColor(0).a, 1.f);
  int said = int(std::count_if(engine::Log::lines().begin(), engine::Log::lines().end(),
                               [](const std::string& l) { return l.find("no material 3") != std::string::npos; }));
  EXPECT_EQ(said, 1) << "a missing material is said once, not every frame";
}

}  // namespace
}  // namespace worldtest
