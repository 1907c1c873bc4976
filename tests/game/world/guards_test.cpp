// Blasts against real guards: the combat yard's brawler (HealthManager, two hit boxes)
// and two copies of it around a fuel barrel the hero runs into.
#include "game/world/explosions.h"
#include "game/world/props.h"
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

class GuardBlast : public CombatWorld {};

TEST_F(GuardBlast, BarrelBlastDefeatsTheGuardsAroundItEachCountedOnce) {
  combatYard(R"(
object "GameController" tag="GameController"
  component Explosion_G_Controllers
    explosionparticles = ["World_ExplosionProp", "World_ExplosionCar"]
    explosion = "explosion"
  end
end
object "Barrel" prefab="World_Barrel"
  position 1.4 0 0.4
end
)");
  // Two more guards by the barrel; each copy's hit boxes point at the copy.
  engine::GameObject* second = w().instantiate(guard(), Vec3(2.6f, 0.9f, 1.4f), engine::quatIdentity());
  engine::GameObject* third = w().instantiate(guard(), Vec3(1.0f, 0.9f, -1.6f), engine::quatIdentity());
  step(2);
  HealthManager* guards[] = {&guardHealth(), second->getComponent<HealthManager>(), third->getComponent<HealthManager>()};
  const int heroHp = heroHealth().hp;

  for (int i = 0; i < 90 && !guards[0]->defeated(); ++i) {  // the hero runs into the barrel
    body().setVelocity(Vec3(3, body().velocity().y, 0));
    step(1);
  }
  step(5);
  for (HealthManager* g : guards) {
    EXPECT_TRUE(g->defeated()) << g->object().name();
    EXPECT_EQ(g->hp, 0);
  }
  EXPECT_EQ(defeatsCounted(), 3) << "three guards, each counted once over its several colliders";
  EXPECT_FALSE(heroHealth().defeated()) << "the hero shrugs off the blast it set off";
  EXPECT_EQ(heroHealth().hp, heroHp);
  seconds(1);
  EXPECT_FALSE(obj("Barrel").activeSelf());
  EXPECT_EQ(defeatsCounted(), 3);
}

}  // namespace
}  // namespace combattest
