// The mission set-up on the real mission scene (groups, props, the time display, texts,
// the hero's health, the counter, mission 5's burning building) and the duel counter
// and the spawner on small fixtures.
#include "tests/game/game_fixture.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "game/mission/mission_setup.h"
#include "game/mission/target_pod.h"

namespace gametest {
namespace {

using engine::Prefs;
using game::GlobalScripts;
using game::MissionController_ZI3;

// Runs on the real mission scene. The helpers look their component up anew at each call, so they
// follow whichever scene play() loaded last and need one to be loaded first.
class MissionSetup : public GameWorld {
 protected:
  MissionController_ZI3& setup() { return *w().findComponent<MissionController_ZI3>(); }
  void start(int level) {
    play(level);
    gm().StartGame();
    frames(1);
  }
  // Reads an int field of the hero through the type registry, by name, so HealthManager's header
  // isn't needed. It gives -1 when the type or the component isn't found; the name itself must be
  // a field of that type, because the result of findField is used at once.
  int heroField(const char* name) {
    const engine::TypeInfo* t = engine::TypeRegistry::global().find("HealthManager");
    if (!t) return -1;
    for (auto& c : obj("Hero").components())
      if (t->isInstance(c.get())) return t->findField(name)->read(c.get()).i;
    return -1;
  }
};

TEST_F(MissionSetup, EachMissionStartsWithItsGroupPropTimeDisplayTextAndHealth) {
  struct Case {
    int index;
    bool hammer, time;
    int total, hp;
  } cases[] = {{0, true, false, 1, 130}, {1, false, false, 2, 100}, {4, true, true, 4, 300},
               {6, true, true, 3, 200},  {7, false, true, 4, 300},  {14, false, false, 2, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    play(c.index);
    char group[32];
    // Groups are numbered from 1 with two digits while indices start at 0: index 4 gives
    // "Mission05/Enemies" and index 14 gives "Mission15/Enemies".
    std::snprintf(group, sizeof group, "Mission%02d/Enemies", c.index + 1);
    EXPECT_TRUE(active(group));
    EXPECT_EQ(active("Props/Hammer"), c.hammer);
    EXPECT_EQ(active("Props/Knife"), !c.hammer);
    EXPECT_EQ(active("Canvas/HUD/Time"), c.time) << "only missions 5, 7 and 8 run a countdown";
    EXPECT_EQ(setup().totalenemy, c.total);
    EXPECT_EQ(text(setup().missionstatement), MissionController_ZI3::row(c.index)->text);
    EXPECT_EQ(heroField("HP"), c.hp);
    // HP and hp are two separate fields that differ only in case, so both are compared with the
    // same number.
    EXPECT_EQ(heroField("hp"), c.hp) << "the hero starts full whichever first frame ran first";
  }
  // The texts stand as written: double spaces, and the last row's trailing space.
  EXPECT_NE(std::string(MissionController_ZI3::row(4)->text).find("remaining  Police"), std::string::npos);
  EXPECT_EQ(std::string(MissionController_ZI3::row(16)->text).back(), ' ');
  // The rows run from 0 to 16, so 17 is the first index past the end and -1 the last before the
  // start; both must give null rather than a neighbouring row.
  EXPECT_EQ(MissionController_ZI3::row(17), nullptr);
  EXPECT_EQ(MissionController_ZI3::row(-1), nullptr);
}

TEST_F(MissionSetup, OnlyTheDefeatThatReachesTheTotalEndsTheMissionAndOnce) {
  Prefs::setInt("Rated", 1);
  start(0);
  drainEvents();
  // Mission index 0 has a total of 1, so this single defeat already reaches it. Success follows by
  // a delayed call, which is why the panel is looked for only after 1.05 s.
  setup().Counter_enemy();
  seconds(1.05);
  EXPECT_TRUE(active(dialogs().successPanel));
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 1);
  // Comparing the number of waiting calls shows at once whether the late defeat queued another
  // success. Looking at the panel couldn't tell, since it is already up.
  const size_t pending = w().pendingCallCount();
  setup().Counter_enemy();  // a late defeat after the total
  EXPECT_EQ(w().pendingCallCount(), pending) << "no second OnSuccessAfter";

  // Replays past the last mission (rows 15 and 16) never end on a count.
  GlobalScripts::CurrLevelIndex = 15;
  play(15);
  for (int i = 0; i < 20; ++i) setup().Counter_enemy();
  seconds(2);
  EXPECT_FALSE(active(dialogs().successPanel));
}

TEST_F(MissionSetup, IndicesOutsideTheTableSetNothingAndReadNoPastTheLists) {
  // The values lie below the first row, just past the last one (16), and far beyond it. The total
  // must stay 0 in each case, and the time display must stay hidden.
  for (int index : {-3, 17, 40}) {
    SCOPED_TRACE(index);
    play(index);
    EXPECT_EQ(setup().totalenemy, 0);
    EXPECT_FALSE(active("Canvas/HUD/Time"));
  }
}

TEST_F(MissionSetup, MissionFivesBuildingBurnsAtTwoSecondsAndFailsAtSix) {
  start(4);
  engine::GameObject& office = obj("Arena/Office");
  auto* walls = office.getComponent<engine::MeshRenderer>();
  ASSERT_NE(walls, nullptr);
  // Starts the timed sequence that the waits below step through. Counted from here, the checks
  // fall at 1.95, 2.05, 2.65, 5.85 and 6.05 s, so they bracket the fire at 2 s and the failed
  // panel at 6 s, with the burnt walls checked in between.
  setup().onfailcondition();
  EXPECT_TRUE(active("Mission05/FireCamera"));
  EXPECT_FALSE(active(dialogs().PauseBtn)) << "the controls are cleared";
  seconds(1.95);
  EXPECT_FALSE(active("Mission05/Fire"));
  seconds(0.1);
  EXPECT_TRUE(active("Mission05/Fire"));
  // The fire starts before the walls change. The renderer may hold no material at this point, so
  // an empty list also counts as not burnt yet.
  EXPECT_TRUE(walls->materials.empty() || walls->materials[0].name() != "burnt");
  seconds(0.6);
  ASSERT_FALSE(walls->materials.empty());
  EXPECT_EQ(walls->materials[0].name(), "burnt");
  seconds(3.2);
  EXPECT_FALSE(active(dialogs().failedPanel));
  seconds(0.2);
  EXPECT_TRUE(active(dialogs().failedPanel));

  // Elsewhere the same failure is at once.
  start(2);
  setup().onfailcondition();
  EXPECT_TRUE(active(dialogs().failedPanel));
}

TEST_F(MissionSetup, BlowsOnTheFuelTanksSetTheOfficeAlight) {
  start(4);
  engine::GameObject& tanks = obj("Mission05/Dressing/FuelTanks");
  engine::GameObject* bullet = w().createObject("bullet_normal(Clone)");
  bullet->setTag("Hit");
  // The bullet begins 6 units from the tanks, so the first check shows that its mere presence in
  // the scene doesn't start the fire; only the move onto them does.
  bullet->transform().setPosition(tanks.transform().position() + engine::Vec3(0, 0, 6));
  // A kinematic body isn't moved by gravity or contacts, so the bullet stays exactly where the
  // test puts it.
  bullet->addComponent<engine::Rigidbody>()->isKinematic = true;
  auto& box = *bullet->addComponent<engine::SphereCollider>();
  box.setRadius(0.1f);
  frames(2);
  EXPECT_FALSE(active("Mission05/FireCamera"));
  bullet->transform().setPosition(tanks.transform().position());
  frames(3);
  EXPECT_TRUE(active("Mission05/FireCamera"));
  seconds(6.1);
  EXPECT_TRUE(active(dialogs().failedPanel));
}

// ---- the duel counter and the spawner, on fixtures ----

const char* kDuel = R"(
object "GM"
  component GameManager_ZI3
  end
  component GameDialogs_ZI3
    successPanel = @"Panel"
  end
end
object "Panel" active=false
end
object "Arrow"
  component TargetPod
  end
end
object "Label"
  component Text
  end
end
object "Duel" tag="GameController"
  component Vavarez_Controler
    Enemyplayer = [@"G1", @"G2", @"G3"]
    Arrow = @"Arrow"
    missionstatement = @"Label"
  end
end
object "G1" tag="Enemy"
end
object "G2" tag="Enemy" active=false
end
object "G3" tag="Enemy" active=false
end
)";

TEST_F(MissionSetup, TheDuelCounterRevealsOneOpponentAtATimeAndWinsAtOnce) {
  struct Case {
    int index;
    const char* text;
    int total;
  } cases[] = {{0, "Go Fight with Gangster.", 1}, {1, "Go Fight with two Gangsters.", 2},
               {2, "Go Fight with three Gangsters.", 3}, {5, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Set before the load, so that the counter already finds the right mission index on its first
    // frame. The rows cover one, two and three opponents, and index 5 for a mission without a
    // duel: total 0, empty text and no arrow target.
    GlobalScripts::CurrLevelIndex = c.index;
    ASSERT_TRUE(w().loadSceneFromText("Duel", kDuel, "duel.scene")) << w().lastLoadError();
    frames(1);
    auto& v = *w().findComponent<game::Vavarez_Controler>();
    auto& arrow = *w().findComponent<game::TargetPod>();
    EXPECT_EQ(v.totalenemy, c.total);
    EXPECT_EQ(text(v.missionstatement), c.text);
    EXPECT_EQ(arrow.arrowTarget.get(), c.total ? &obj("G1") : nullptr);
    // Only the mission with two opponents is played through. The first defeat shows G2 and turns
    // the arrow to it, and the second reaches the total. No frame runs in between, so the win
    // can't depend on a delayed call.
    if (c.index != 1) continue;
    v.Counter_enemy();
    EXPECT_TRUE(active("G2"));
    EXPECT_EQ(arrow.arrowTarget.get(), &obj("G2"));
    EXPECT_FALSE(active("Panel"));
    v.Counter_enemy();
    EXPECT_TRUE(active("Panel")) << "the last defeat wins at once";
    // The list holds three opponents but the total is 2, so the third must stay hidden after the
    // win.
    EXPECT_FALSE(active("G3"));
  }
}

// The template carries the Enemy tag itself, so it counts as standing along with A. That makes two
// against an ObjectCount of 3, which leaves room for exactly one copy.
TEST_F(MissionSetup, TheSpawnerDropsCopiesWhileTooFewEnemiesStand) {
  const char* scene = R"(
object "Spawn"
  position 4 0 2
  component MeshRenderer
    mesh = "cube"
  end
  component Spawner
    ObjectSpawn = @"Template"
    TimeSpawn = 20
    ObjectCount = 3
    Radiun = 2
  end
end
object "Template" tag="Enemy"
  position 0 -50 0
end
object "A" tag="Enemy"
end
)";
  ASSERT_TRUE(w().loadSceneFromText("Spawn", scene, "spawn.scene")) << w().lastLoadError();
  w().time().setTimeScale(1);
  frames(1);
  EXPECT_FALSE(obj("Spawn").getComponent<engine::MeshRenderer>()->enabled()) << "the spawn point is invisible";
  // With TimeSpawn at 20, a wait of 25 s covers one spawn but not a second. The later wait brings
  // the total to 55 s, past the next interval, so the unchanged count there comes from the limit
  // and not from lack of time.
  seconds(25);
  std::vector<engine::GameObject*> enemies;
  w().findAllWithTag("Enemy", enemies);
  EXPECT_EQ(enemies.size(), 3u) << "two stood, one came";
  engine::GameObject* copy = w().find("Template(Clone)");
  ASSERT_NE(copy, nullptr);
  engine::Vec3 p = copy->transform().position();
  // The template lies at height -50 and the spawn point at 0, so a height of 20 is taken from
  // neither of them.
  EXPECT_FLOAT_EQ(p.y, 20);
  // The spawn point is at x = 4 with Radiun = 2. The accepted range is 2 to 5, so the upper end
  // stops one short of 4 + 2.
  EXPECT_GE(p.x, 2);
  EXPECT_LE(p.x, 5);
  float s = copy->transform().localScale().x;
  EXPECT_GE(s, 5);
  EXPECT_LE(s, 19);
  seconds(30);
  enemies.clear();
  w().findAllWithTag("Enemy", enemies);
  EXPECT_EQ(enemies.size(), 3u) << "three present: no more";
}

}  // namespace
}  // namespace gametest
