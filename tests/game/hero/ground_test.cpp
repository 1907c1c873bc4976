// The behaviour manager and ground movement on the hero yard: speed classes, the input
// thresholds, jumps, behaviour overrides, punches and kicks, the input switch-off, and
// a hero with pieces missing.
#include <cstdio>
#include <set>

#include "engine/core/settings.h"
#include "engine/ui/ui_system.h"
#include "game/mission/objectives.h"
#include "game/combat/shooter_health.h"
#include "game/mission/guide_to_guards.h"
#include "tests/game/hero/hero_fixture.h"

namespace herotest {
namespace {

class Ground : public HeroWorld {
 protected:
  // Mission 8 on the keyboard, its first second played: a sentry stands on the forecourt.
  engine::GameObject& startAtMissionEightsSentry() {
    engine::Settings::global().set("controls.touch", "false");
    play(7);
    std::string why;
    EXPECT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
    seconds(1);
    return obj("Mission08/Enemies/Guard1");
  }
};

TEST_F(Ground, SpeedSettlesOnTheClassOfTheInput) {
  struct Case {
    const char* what;
    float v;
    bool sprintButton;
    bool afterGiant;
    float expected;
  };
  const Case cases[] = {
      {"walk", 0.5f, false, false, 0.15f},
      {"run", 0.9f, false, false, 1.f},
      {"run after a giant phase", 0.9f, false, true, 0.7f},
      {"sprint", 0.5f, true, false, 2.f},
      {"no input", 0.f, false, false, 0.f},
      {"sprint held, no input", 0.f, true, false, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yard();
    if (c.afterGiant) giant().onsmallplayer();
    stick(c.v);
    if (c.sprintButton) manager().onsprintbtdown();
    seconds(1);
    EXPECT_NEAR(speedParam(), c.expected, 0.01f);
    EXPECT_FLOAT_EQ(move().speed, c.expected);
    EXPECT_FLOAT_EQ(cam().targetFOV, c.sprintButton && c.v > 0 ? 100.f : cam().defaultFOV);
  }
}

TEST_F(Ground, RunAndMovingThresholds) {
  struct Case {
    float h, v;
    bool run, moving;
  };
  const Case cases[] = {
      {0, 0.8f, false, true}, {0, 0.81f, true, true}, {0.1f, 0.1f, false, false},
      {0.11f, 0, false, true}, {0, 0.11f, false, true}, {-0.11f, 0, false, true},
  };
  yard();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
    stick(c.v, c.h);
    step(1);
    EXPECT_EQ(move().run, c.run);
    EXPECT_EQ(manager().IsMoving(), c.moving);
  }
  // The run button is overruled by the manager's rule at the next frame.
  stick(0.5f);
  move().onrunbtdown();
  step(1);
  EXPECT_FALSE(move().run);
}

// Root motion through the body: believable ground speeds and a believable jump.
TEST_F(Ground, WalkRunSprintAndJumpAtBelievableSpeeds) {
  struct Case {
    const char* what;
    float v;
    bool sprint;
    float low, high;  // metres a second
  };
  const Case cases[] = {
      {"walk", 0.5f, false, 1.0f, 1.8f},
      {"run", 0.9f, false, 3.6f, 5.5f},
      {"sprint", 0.9f, true, 6.5f, 9.5f},
  };
  std::string summary;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yard();
    stick(c.v);
    if (c.sprint) manager().onsprintbtdown();
    seconds(1.5f);
    Vec3 a = heroPos();
    seconds(2);
    Vec3 b = heroPos();
    float mps = glm::length(Vec3(b.x - a.x, 0, b.z - a.z)) / 2;
    EXPECT_GT(mps, c.low);
    EXPECT_LT(mps, c.high);
    EXPECT_NEAR(b.y, a.y, 0.05f) << "stays on the ground";
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f m/s, ", c.what, mps);
    summary += line;
  }
  // A running jump.
  yard();
  stick(0.9f);
  seconds(1.5f);
  float ground = heroPos().y, peak = ground;
  move().onjumpbt();
  for (int i = 0; i < 150; ++i) {
    step(1);
    peak = std::max(peak, heroPos().y);
  }
  float height = peak - ground;
  EXPECT_GT(height, 0.9f);
  EXPECT_LT(height, 1.8f);
  EXPECT_NEAR(heroPos().y, ground, 0.05f) << "landed again";
  std::printf("[ measured ] %sjump %.2f m\n", summary.c_str(), height);
}

TEST_F(Ground, StandingJumpPlaysWithoutImpulseAndStaysPending) {
  yard();
  seconds(0.5f);
  float ground = heroPos().y;
  move().onjumpbt();
  EXPECT_TRUE(move().jump);
  float top = ground;
  for (int i = 0; i < 25; ++i) {
    step(1);
    top = std::max(top, heroPos().y);
    if (i == 0) {
      EXPECT_TRUE(animator().getBool("Jump"));
    }
    if (!move().jump) {
      EXPECT_FALSE(animator().getBool("Jump")) << "both clear together";
    }
  }
  EXPECT_LT(top - ground, 0.02f) << "no impulse while standing";
  EXPECT_TRUE(move().jump) << "still pending on a body at rest";
  EXPECT_TRUE(animator().getBool("Jump"));
}

TEST_F(Ground, MovingJumpEndsOnceTheBodyFallsAndAirborneRequestsAreIgnored) {
  yard();
  stick(0.9f);
  seconds(1);
  move().onjumpbt();
  step(1);
  ASSERT_TRUE(animator().getBool("Jump"));
  EXPECT_GT(body().velocity().y, 4.f) << "impulse 0.5 x mass x 10";
  bool sawFall = false;
  for (int i = 0; i < 60 && move().jump; ++i) {
    sawFall = body().velocity().y < 0;
    step(1);
  }
  EXPECT_TRUE(sawFall);
  EXPECT_FALSE(move().jump);
  EXPECT_FALSE(animator().getBool("Jump"));
  ASSERT_GT(heroPos().y, 1.2f) << "still in the air";
  move().onjumpbt();
  EXPECT_FALSE(move().jump) << "a request in the air does nothing";
}

TEST_F(Ground, OneOverrideAtATime) {
  yard();
  BasicBehaviour& m = manager();
  const int ground = move().behaviourCode, a = 11, b = 22;
  ASSERT_EQ(m.defaultBehaviour, ground);
  struct Step {
    bool doRegister;
    int code;
    int expectedCurrent;
  };
  const Step steps[] = {
      {false, a, ground},  // unregister by a code that does not hold control
      {true, a, a},        {true, b, a},  // a second override is refused
      {false, b, a},                      // and cannot give back what it does not hold
      {false, a, ground},  {true, b, b},  {false, b, ground},
  };
  for (const Step& s : steps) {
    if (s.doRegister) m.RegisterBehaviour(s.code);
    else m.UnregisterBehaviour(s.code);
    EXPECT_EQ(m.currentBehaviour, s.expectedCurrent) << (s.doRegister ? "register " : "unregister ") << s.code;
  }
  // With no behaviour of the current code, each step logs and turns toward lastDirection.
  engine::Log::clear();
  m.RegisterBehaviour(a);
  m.SetLastDirection(Vec3(1, 0.5f, 0));
  step(50);
  EXPECT_TRUE(engine::Log::contains("direction"));
  EXPECT_GT(hero().transform().forward().x, 0.9f);
  EXPECT_FLOAT_EQ(m.lastDirection.y, 0) << "flattened and stored back";
}

int enabledStrikes(BasicBehaviour& m, size_t first) {
  int n = 0;
  for (size_t i = first; i < m.p_hitcol.size(); i += 2)
    n += m.p_hitcol[i]->getComponent<engine::CapsuleCollider>()->enabled();
  return n;
}

TEST_F(Ground, PunchAndKickFromTheStanceOnlyWithVariantsOneOrTwoForSevenTenths) {
  yard();
  BasicBehaviour& m = manager();
  ASSERT_EQ(m.p_hitcol.size(), 10u);
  EXPECT_EQ(enabledStrikes(m, 0) + enabledStrikes(m, 1), 0) << "switched off from the start";
  ASSERT_TRUE(animator().isState("Idle"));

  m.onpunchbtn();
  int variant = animator().getInteger("Punch");
  EXPECT_TRUE(variant == 1 || variant == 2);
  EXPECT_EQ(enabledStrikes(m, 1), 5) << "odd entries punch";
  EXPECT_EQ(enabledStrikes(m, 0), 0);
  seconds(0.68f);
  EXPECT_EQ(enabledStrikes(m, 1), 5);
  seconds(0.04f);
  EXPECT_EQ(enabledStrikes(m, 1), 0);
  EXPECT_EQ(animator().getInteger("Punch"), 0);

  // Mid-strike the stance is gone: a kick changes nothing.
  seconds(0.5f);
  ASSERT_FALSE(animator().hasTag("Idle"));
  m.onkickbtn();
  EXPECT_EQ(animator().getInteger("Kick"), 0);
  EXPECT_EQ(enabledStrikes(m, 0), 0);

  // Variants over many presses: 1 and 2, nothing else.
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    seconds(2);
    ASSERT_TRUE(animator().hasTag("Idle")) << animator().stateName();
    m.onkickbtn();
    seen.insert(animator().getInteger("Kick"));
    m.off_p_col();
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

// On foot the hero faces the camera's heading, so a guard who stepped round him could not
// be struck: a strike turns him (and the camera behind him) to the nearest guard in reach.
TEST_F(Ground, AStrikeTurnsTheHeroToTheNearestGuardInReach) {
  auto guard = [](const char* name, float x, float z) {
    return "object \"" + std::string(name) + "\" tag=\"Enemy\"\n  position " + std::to_string(x) + " 0.9 " +
           std::to_string(z) + "\nend\n";
  };
  yard(guard("Beside", 1.6f, 0) + guard("Behind", 0, -2.2f) + guard("Far", -4, 0));
  BasicBehaviour& m = manager();
  seconds(0.5f);
  auto heading = [&] {
    Vec3 f = hero().transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  };
  ASSERT_NEAR(heading(), 0, 2);

  m.onpunchbtn();
  seconds(0.3f);
  EXPECT_NEAR(heading(), 90, 3) << "turned to the guard beside him, not the one behind, before the blow lands";
  EXPECT_NEAR(std::remainder(cam().angleH - 90, 360.f), 0, 1e-3f) << "the camera swung round with him";
  seconds(1.5f);
  EXPECT_NEAR(heading(), 90, 3) << "and the turn holds";

  obj("Beside").setActive(false);
  obj("Behind").setActive(false);
  m.onkickbtn();
  seconds(0.3f);
  EXPECT_NEAR(heading(), 90, 3) << "a guard 4 m away is out of reach: no turn";
}

TEST_F(Ground, TheEarliestEndOfAStrikeCutsALaterOneShort) {
  yard();
  BasicBehaviour& m = manager();
  m.onpunchbtn();
  step(3);  // the cross-fade into the punch has begun; the stance still counts
  ASSERT_TRUE(animator().inTransition());
  ASSERT_TRUE(animator().isState("Idle"));
  m.onkickbtn();
  EXPECT_EQ(enabledStrikes(m, 0), 5);
  seconds(0.64f);  // 0.7 s after the punch, 0.64 s after the kick
  EXPECT_EQ(enabledStrikes(m, 0), 0) << "the punch's end switched the kick off too";
  EXPECT_EQ(animator().getInteger("Kick"), 0);
}

TEST_F(Ground, InputSwitchOffHoldsTheHeroInTouchModeAndStillReadsKeysOtherwise) {
  yard();
  stick(0.9f);
  seconds(1);
  ASSERT_FLOAT_EQ(move().speed, 1);
  manager().offjoystickinput = true;
  Vec3 at = heroPos();
  seconds(1);
  EXPECT_EQ(manager().h, 0);
  EXPECT_EQ(manager().v, 0);
  EXPECT_EQ(animator().getFloat("H"), 0);
  EXPECT_EQ(animator().getFloat("V"), 0);
  EXPECT_EQ(speedParam(), 0);
  EXPECT_FLOAT_EQ(move().speed, 1) << "the behaviour was not called";
  seconds(1);
  EXPECT_LT(glm::length(heroPos() - at), 2.f) << "stopped after the blend ran down";
  Vec3 still = heroPos();
  seconds(1);
  EXPECT_LT(glm::length(heroPos() - still), 0.05f);

  // Keyboard mode: the axes are read, the behaviour still does not run.
  manager().touch = false;
  axis("Vertical", 0.6f);
  seconds(0.5f);
  EXPECT_FLOAT_EQ(manager().v, 0.6f);
  EXPECT_EQ(speedParam(), 0);
  EXPECT_FLOAT_EQ(move().speed, 1);
  manager().offjoystickinput = false;
  seconds(0.5f);
  EXPECT_FLOAT_EQ(move().speed, 0.6f) << "control is back: the keys' walk";
}

// Keyboard and mouse in the mission scene: the stick and drag area hide (their fed axes
// would hide the keys), W walks, Left Ctrl runs, the mouse turns the camera.
// On the keyboard S walks the hero back toward the camera and A / D to the sides of the
// view (before, every key walked him the way the view looks: S into the wall he faced).
TEST_F(Ground, KeysWalkTheHeroTheWayTheyReadAgainstTheView) {
  engine::Settings::global().set("controls.touch", "false");
  play(8);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  step(2);
  standInTheYard();
  step(2);  // the view turned where the yard put it
  engine::Transform& view = obj("Main Camera").transform();
  auto flat = [](Vec3 v) { return glm::normalize(Vec3(v.x, 0, v.z)); };
  const struct {
    SDL_Scancode key;
    float ahead, right;  // the way in the view's frame
  } cases[] = {{SDL_SCANCODE_S, -1, 0}, {SDL_SCANCODE_A, 0, -1}, {SDL_SCANCODE_D, 0, 1}, {SDL_SCANCODE_W, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.key));
    const Vec3 want = flat(view.forward()) * c.ahead + flat(view.right()) * c.right;
    const Vec3 from = heroPos();
    input().injectKey(c.key, true);
    seconds(1.5f);
    input().injectKey(c.key, false);
    const Vec3 moved = heroPos() - from;
    EXPECT_GT(glm::length(Vec3(moved.x, 0, moved.z)), 1.5f);
    EXPECT_GT(glm::dot(flat(moved), want), 0.85f) << "the way the key reads";
    seconds(1.5f);
    EXPECT_GT(glm::dot(flat(hero().transform().forward()), flat(view.forward())), 0.9f) << "standing, he faces the view";
  }
}

TEST_F(Ground, KeyboardAndMouseDriveTheHeroWithTheStickHidden) {
  engine::Settings::global().set("controls.touch", "false");
  play(8);  // mission 9: no opening film takes the hero away
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  step(2);
  EXPECT_FALSE(BasicBehaviour::Touch_controlls);
  EXPECT_TRUE(obj("HeroControls/Move").activeSelf()) << "shown by the dialogs";
  EXPECT_FALSE(obj("HeroControls/Move/Stick").activeInHierarchy());
  EXPECT_FALSE(obj("HeroControls/Move/LookPad").activeInHierarchy());
  EXPECT_TRUE(obj("HeroControls/Actions/Punch").activeInHierarchy()) << "buttons stay for the mouse";

  standInTheYard();
  Vec3 start = heroPos();
  input().injectKey(SDL_SCANCODE_W, true);
  seconds(1.5f);
  EXPECT_NEAR(move().speed, 0.6f, 1e-6f) << "W alone walks briskly (a key is all or nothing)";
  Vec3 walked = heroPos();
  seconds(1);
  EXPECT_GT(glm::length(heroPos() - walked), 2.2f) << "a walk a player steps up to a guard with";
  input().injectKey(SDL_SCANCODE_LCTRL, true);
  seconds(1.5f);
  EXPECT_FLOAT_EQ(move().speed, 1) << "Left Ctrl runs";
  input().injectKey(SDL_SCANCODE_LCTRL, false);
  input().injectKey(SDL_SCANCODE_W, false);
  EXPECT_GT(heroPos().z - start.z, 8.f);

  // J punches and K kicks from the stance, as the on-screen fist and boot do.
  seconds(1.5f);
  ASSERT_TRUE(animator().isState("Idle"));
  input().injectKey(SDL_SCANCODE_J, true);
  step(1);
  input().injectKey(SDL_SCANCODE_J, false);
  EXPECT_GT(animator().getInteger("Punch"), 0);
  EXPECT_EQ(enabledStrikes(manager(), 1), 5) << "the fists strike";
  seconds(1.5f);
  input().injectKey(SDL_SCANCODE_K, true);
  step(1);
  input().injectKey(SDL_SCANCODE_K, false);
  EXPECT_GT(animator().getInteger("Kick"), 0);
  EXPECT_EQ(enabledStrikes(manager(), 0), 5) << "the feet strike";
  seconds(1.5f);

  // J tapped mid-run, W still held, nobody near: he runs on (a blow at the air would stop
  // a player on his way to a guard). Pressed as he lets go of the keys, the punch comes:
  // the press is kept until he stands, not lost.
  input().injectKey(SDL_SCANCODE_W, true);
  input().injectKey(SDL_SCANCODE_LCTRL, true);
  seconds(1);
  ASSERT_FALSE(animator().isState("Idle"));
  input().injectKey(SDL_SCANCODE_J, true);
  step(1);
  input().injectKey(SDL_SCANCODE_J, false);
  seconds(0.8f);
  EXPECT_EQ(animator().getInteger("Punch"), 0) << "ran on";
  EXPECT_GT(move().speed, 0.5f);
  input().injectKey(SDL_SCANCODE_LCTRL, false);
  input().injectKey(SDL_SCANCODE_W, false);
  input().injectKey(SDL_SCANCODE_J, true);
  step(1);
  input().injectKey(SDL_SCANCODE_J, false);
  float waited = 0;
  for (; waited < 0.7f && animator().getInteger("Punch") == 0; waited += 0.02f) seconds(0.02f);
  EXPECT_GT(animator().getInteger("Punch"), 0) << "the press mid-run is kept until he stands";
  std::printf("the punch pressed mid-run came %.2f s later\n", waited);
  seconds(1.5f);

  // A drag on the view turns the camera by the pixel, whatever the frame rate: 60 pixels
  // are 15 degrees in four frames of a 15 fps window as in twelve at 60 fps (a distance
  // a frame times the frame time turned four times as far at 15).
  input().injectPointer(0, {640, 200}, true);
  step(1);
  for (float dt : {1 / 60.f, 1 / 15.f}) {
    SCOPED_TRACE(dt);
    const float yaw = cam().angleH;
    const int frames = int(std::lround(0.2f / dt));
    for (int i = 0; i < frames; ++i) {
      input().injectMouseMotion(60.f / float(frames), 0);
      step(1, dt);
    }
    EXPECT_NEAR(cam().angleH - yaw, 15, 0.05f);
  }
  input().injectPointer(0, {640, 200}, false);
  step(1);
  const float still = cam().angleH;
  input().injectMouseMotion(60, 0);
  step(1);
  EXPECT_EQ(cam().angleH, still) << "the cursor on its way to a button turns nothing";
  // A press on the open view holds the mouse until it goes up (a drag turns on past the
  // window's edge); a press on an on-screen button leaves it free.
  auto* ui = w().service<engine::ui::UiSystem>();
  ASSERT_NE(ui, nullptr);
  engine::Vec2 fist;
  ASSERT_TRUE(ui->screenCentre(obj("HeroControls/Actions/Punch"), fist));
  for (auto [at, held] : {std::pair{engine::Vec2(640, 200), true}, std::pair{fist, false}}) {
    input().injectPointer(0, at, true);
    step(1);
    EXPECT_EQ(input().mouseHeld(), held) << at.x << "," << at.y;
    input().injectPointer(0, at, false);
    step(1);
    EXPECT_FALSE(input().mouseHeld()) << "let go with the button";
  }
  seconds(1.5f);
  input().injectKey(SDL_SCANCODE_SPACE, true);
  step(1);
  input().injectKey(SDL_SCANCODE_SPACE, false);
  EXPECT_TRUE(move().jump) << "Space asks for a jump";
  step(1);
  EXPECT_TRUE(animator().getBool("Jump")) << "taken at the next physics step";
}

// Mission 7 starts with an injured man at the foot of the watch tower: the stick steers
// the hero there (sideways turns the camera, up runs) into his marker's trigger box.
TEST_F(Ground, TheStickRunsTheHeroToMissionSevensInjuredMan) {
  play(6);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  step(130);  // the intro shows the place to go
  engine::GameObject& tower = obj("Mission07/Rescue/Reach");
  ASSERT_TRUE(tower.activeInHierarchy()) << "the marker shows";
  auto* box = tower.getComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  auto inside = [&] {
    engine::Collider::Bounds b = box->bounds();
    Vec3 p = heroPos();
    return std::abs(p.x - b.center.x) < b.extents.x && std::abs(p.z - b.center.z) < b.extents.z;
  };
  int frames = 0;
  for (; frames < 1500 && tower.activeInHierarchy() && !inside(); ++frames) {
    Vec3 to = tower.transform().position() - heroPos();
    float want = std::atan2(to.x, to.z) * engine::kRad2Deg;
    float turn = std::clamp(engine::deltaAngle(cam().angleH, want) / 20, -1.f, 1.f);
    stick(std::abs(turn) < 0.5f ? 0.9f : 0.2f, turn);
    step(1);
  }
  EXPECT_LT(frames * 0.02f, 12.f) << "40 m at a run";
  // The marker takes the hero's capsule once and hides itself; the pick-up begins.
  for (int i = 0; i < 10 && tower.activeInHierarchy(); ++i) step(1);
  EXPECT_FALSE(tower.activeInHierarchy()) << "hero at " << heroPos().x << " " << heroPos().z;
  EXPECT_FALSE(obj("HeroControls").activeSelf()) << "the pick-up takes the controls";
}

// Obvious faults in scene data: no crash, the rest works.
TEST_F(Ground, AHeroWithPiecesMissingStillRuns) {
  // No camera rig, no gauges, no dialogs, three striking entries, one of them empty.
  const char* bare = R"(
object "Floor"
  position 0 -0.5 0
  component BoxCollider
    size = 100 1 100
  end
end
object "Hero" prefab="Hero"
  position 0 0.9 0
  component BasicBehaviour
    p_hitcol = [@"Hero/Strikes/RightFoot", @"Hero/Strikes/RightHand", none]
  end
end
)";
  engine::Prefs::setInt("SelectedHorse", 7);
  ASSERT_TRUE(w().loadSceneFromText("Bare", bare, "bare.scene")) << w().lastLoadError();
  step(1);
  stick(0.9f);
  seconds(1);
  EXPECT_GT(glm::length(heroPos() - Vec3(0, 0.9f, 0)), 1.f) << "walks along its own forward";
  manager().onpunchbtn();
  seconds(1);
  manager().onkickbtn();
  flight().flybtndown();
  seconds(1);
  EXPECT_TRUE(flight().fly);
  flight().flybtndown();
  seconds(3);
  EXPECT_FALSE(flight().fly);

  // A selection outside 0..3: no button, and a growth keeps the small body.
  giant().playertransformbig();
  seconds(2.1f);
  EXPECT_TRUE(VuraTransformManager::isVura);
  EXPECT_TRUE(obj("Hero/simplebody").activeSelf());

  // The body and the animator destroyed under it.
  w().destroy(&body());
  w().destroy(&animator());
  step(1);
  for (int i = 0; i < 3; ++i) {
    manager().onpunchbtn();
    manager().onkickbtn();
    manager().onfirethrow();
    move().onjumpbt();
    flight().flybtndown();
    giant().onsmallplayer();
    seconds(1);
  }
  engine::Prefs::setInt("SelectedHorse", 0);
}

// A sentry who keeps hitting the hero keeps him in his hit reactions (a blow's reaction
// and recovery last longer than the gap between shots): a player mashing the punch in
// front of him must still get a blow in, from the recovery.
TEST_F(Ground, AHeroUnderASentrysFireStillStrikesBack) {
  engine::GameObject& sentry = startAtMissionEightsSentry();
  const Vec3 at = sentry.transform().position();
  hero().transform().setPosition(at + Vec3(-2.8f, 0, -0.5f));
  bool shot = false;
  for (int i = 0; i < 300 && !shot; ++i) {
    step(1);
    shot = animator().isState("Bodyhit");
  }
  ASSERT_TRUE(shot) << "the sentry hits him";
  float t = 0;
  for (; t < 6 && sentry.getComponent<game::ShooterHealth>(); t += 0.25f) {
    input().injectKey(SDL_SCANCODE_J, true);
    step(1);
    input().injectKey(SDL_SCANCODE_J, false);
    seconds(0.25f);
  }
  EXPECT_EQ(sentry.getComponent<game::ShooterHealth>(), nullptr) << "defeated by mashing J within 6 s";
  std::printf("sentry down after %.2f s of mashing\n", t);
}

// A player walks at a sentry mashing the punch key all the way from 7 m: each press out
// of reach used to stop the hero for a blow at the air, so under fire he never got there.
// Out of reach he walks on; in reach he stops, closes and strikes.
TEST_F(Ground, MashingThePunchKeyOnTheWayInDoesNotStopTheWalk) {
  engine::GameObject& sentry = startAtMissionEightsSentry();
  obj("Mission08/Enemies/Guard2").setActive(false);  // the officer who would come to meet him
  const Vec3 at = sentry.transform().position();
  hero().transform().setPosition(at + Vec3(-7.f, 0, 0));
  cam().TurnTo(90);  // the view, and so the walk, toward him (east)
  seconds(0.5f);
  input().injectKey(SDL_SCANCODE_W, true);
  float t = 0;
  float closest = 99;
  for (; t < 6 && sentry.getComponent<game::ShooterHealth>(); t += 0.3f) {
    input().injectKey(SDL_SCANCODE_J, true);
    step(1);
    input().injectKey(SDL_SCANCODE_J, false);
    seconds(0.3f);
    closest = std::min(closest, glm::length(heroPos() - at));
  }
  input().injectKey(SDL_SCANCODE_W, false);
  EXPECT_LT(closest, 1.3f) << "walked up to him";
  EXPECT_EQ(sentry.getComponent<game::ShooterHealth>(), nullptr) << "and beat him, within 6 s";
}

// A sentry stands his ground and shoots: a player who stops three metres off and mashes
// the fist used to strike the air for ever (each bullet's flinch pushing him further
// off). A strike at a guard in reach but beyond the fists closes the gap and lands.
TEST_F(Ground, AStrikeClosesOnAGuardBeyondTheFistsAndLands) {
  engine::GameObject& sentry = startAtMissionEightsSentry();
  ASSERT_TRUE(sentry.activeInHierarchy());
  const Vec3 at = sentry.transform().position();
  hero().transform().setPosition(at + Vec3(-3.1f, 0, -0.5f));
  seconds(1.5f);
  ASSERT_TRUE(animator().hasTag("Idle")) << animator().stateName();
  ASSERT_GT(glm::length(heroPos() - at), 3.f);
  input().injectKey(SDL_SCANCODE_J, true);
  step(1);
  input().injectKey(SDL_SCANCODE_J, false);
  seconds(0.5f);
  EXPECT_EQ(sentry.getComponent<game::ShooterHealth>(), nullptr) << "defeated";
  EXPECT_NEAR(glm::length(heroPos() - at), 0.85f, 0.1f) << "glided up to him, not through him";

  // A beaten brawler's body stays on the ground, and is no one to strike: no glide to it.
  obj("Mission08/Enemies/Guard3").setActive(true);
  engine::GameObject& brawler = obj("Mission08/Enemies/Guard3/Guard");
  hero().transform().setPosition(brawler.transform().position() + Vec3(-1.5f, 0, 0));
  for (int i = 0; i < 40 && !game::guardIsDown(brawler); ++i) {
    input().injectKey(SDL_SCANCODE_J, true);
    step(1);
    input().injectKey(SDL_SCANCODE_J, false);
    seconds(0.3f);
  }
  ASSERT_TRUE(game::guardIsDown(brawler));
  seconds(2);
  ASSERT_TRUE(brawler.activeInHierarchy() && brawler.compareTag("Enemy"));
  hero().transform().setPosition(brawler.transform().position() + Vec3(-2.5f, 0, 0));
  seconds(1.5f);
  const Vec3 from = heroPos();
  input().injectKey(SDL_SCANCODE_J, true);
  step(1);
  input().injectKey(SDL_SCANCODE_J, false);
  seconds(0.5f);
  EXPECT_LT(glm::length(heroPos() - from), 0.3f);
}

}  // namespace
}  // namespace herotest
