// The armed guards' bar health on a stand-in shooter in the combat yard: five hits in
// single precision leave a sliver, the sixth defeats and counts nothing twice; hits
// from 15 m change nothing and play nothing.
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

using game::ShooterHealth;

// 3 m to the hero's right: a static capsule with the bar over its head.
const char* const kShooter = R"(
object "Shooter" tag="Enemy"
  position 3 0.9 0
  component CapsuleCollider
    radius = 0.32
    height = 1.8
  end
  component AudioSource
    clip = "gunshot"
  end
  component ShooterHealth
    HealthBar = @"Shooter/Holder/Bar"
    Target = @"Hero"
    clips = ["bullet_hit"]
  end
  object "Holder" active=false
    object "Bar"
      component Image
        fillMethod = "horizontal"
      end
    end
  end
end
)";

class ShooterBar : public CombatWorld {
 protected:
  engine::GameObject& shooter() { return obj("Shooter"); }
  ShooterHealth* health() { return shooter().getComponent<ShooterHealth>(); }
  float fill() { return obj("Shooter/Holder/Bar").getComponent<engine::ui::Image>()->fillAmount(); }
  void hit() { fist("Shooter"); }
};

TEST_F(ShooterBar, FiveHitsLeaveASliverTheSixthDefeats) {
  combatYard(kShooter);
  for (int i = 0; i < 5; ++i) hit();
  EXPECT_GT(fill(), 0) << "1 - 5 x 0.2 in single precision";
  EXPECT_LT(fill(), 1e-6f);
  ASSERT_NE(health(), nullptr);
  EXPECT_TRUE(obj("Shooter/Holder").activeSelf()) << "shown after a counted hit";
  hit();
  EXPECT_EQ(fill(), 0);
  EXPECT_EQ(health(), nullptr) << "gone at the defeat";
  EXPECT_EQ(countEvents({"\"sound\"", "bullet_hit"}), 6);
  hit();
  EXPECT_EQ(countEvents({"\"sound\"", "bullet_hit"}), 6) << "later hits do nothing";
}

TEST_F(ShooterBar, HitsInTheStepOfTheDefeatDoNothing) {
  combatYard(kShooter);
  for (int i = 0; i < 5; ++i) health()->EnemyHealth();
  ShooterHealth* h = health();
  h->EnemyHealth();  // the defeat; the component goes at the end of the frame
  h->EnemyHealth();  // a blast's second collider, in the same frame
  EXPECT_TRUE(h->defeated());
  EXPECT_EQ(countEvents({"\"sound\"", "bullet_hit"}), 6);
}

TEST_F(ShooterBar, HitsFromFifteenMetresChangeNothing) {
  struct Case {
    float distance;
    bool counts;
  } cases[] = {{14.9f, true}, {15.f, false}, {40.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    combatYard(kShooter);
    hero().transform().setPosition(shooter().transform().position() + Vec3(0, 0, c.distance));
    health()->EnemyHealth();
    EXPECT_EQ(fill() < 1, c.counts);
    EXPECT_EQ(countEvents({"\"sound\"", "bullet_hit"}), c.counts ? 1 : 0);
    EXPECT_EQ(obj("Shooter/Holder").activeSelf(), c.counts);
    drainEvents();
  }
}

TEST_F(ShooterBar, TheBarHolderHidesTwoSecondsAfterAHit) {
  combatYard(kShooter);
  hit();
  seconds(1.9f);
  EXPECT_TRUE(obj("Shooter/Holder").activeSelf());
  seconds(0.1f);
  EXPECT_FALSE(obj("Shooter/Holder").activeSelf());
}

}  // namespace
}  // namespace combattest
