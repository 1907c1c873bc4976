// Steady fire allocates nothing: a pistol emptying magazines into the hero for seconds,
// with every hit going through the hit boxes and the hero's health, counted through
// the counting allocator (bench/alloc_counter.h; malloc, so Bullet and Detour too).
#include "bench/alloc_counter.h"
#include "game/combat/weapons.h"
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

using Steady = CombatWorld;

TEST_F(Steady, ShotsHitsAndReloadsAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build owns malloc: nothing is counted";
#endif
  combatYard(R"(
object "Gun" prefab="Pistol"
  position 4 1.1 0
  rotation 0 -90 0
  component ProjectileLauncher
    target = @"Hero"
  end
end
)");
  guard().setActive(false);
  heroHealth().hp = 1000000;  // stays up
  engine::EventLog::global().close();  // the log's lines are text; players run without
  auto& gun = *obj("Gun").getComponent<game::ProjectileLauncher>();
  auto hold = [&](float s) {
    for (int i = 0; i < int(s / 0.02f); ++i) {
      gun.Fire();
      step(1);
    }
  };
  hold(4);  // every copy fired once, lists grown to their size
  int shots = gun.shotsFired();
  int hp = heroHealth().hp;
  long before = bench::allocations.load();
  hold(6);
  long made = bench::allocations.load() - before;
  EXPECT_GT(before, 0) << "the counter counts (loading the yard allocates)";
  EXPECT_GT(gun.shotsFired() - shots, 10);
  EXPECT_LT(heroHealth().hp, hp) << "the shots land";
  EXPECT_EQ(made, 0) << "heap allocations in 6 s of steady fire";
}

}  // namespace
}  // namespace combattest
