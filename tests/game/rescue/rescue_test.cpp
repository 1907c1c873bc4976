// The rescue controller on the real mission scene and its six rescues: the countdown,
// the destinations at every index, the spray, short content arrays, and each rescue
// played from its mission's start the way a player gets through it (the hero arriving
// at each marker in turn, real physics triggers), with pictures of the fall and of the
// fire being sprayed.
#include "tests/game/game_fixture.h"

#include "engine/anim/animator.h"
#include "engine/render/renderer.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"
#include "game/mission/target_pod.h"
#include "game/rescue/follow_camera.h"
#include "game/rescue/markers.h"
#include "game/rescue/rescue_controller.h"

namespace gametest {
namespace {

using engine::Vec3;
using game::rescue::Firechecker;
using game::rescue::RescueController;

class Rescues : public GameWorld {
 protected:
  void TearDown() override {
    Firechecker::Firecheck = false;
    GameWorld::TearDown();
  }
  // The mission's start screen, then play, through the play button as a player taps it.
  void start(int level) {
    play(level);
    std::string why;
    ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
    frames(2);
  }
  RescueController& rescue() { return *w().findComponent<RescueController>(); }
  engine::GameObject& hero() { return obj("Hero"); }
  engine::anim::Animator& heroAnim() { return *hero().getComponent<engine::anim::Animator>(); }
  engine::GameObject* arrowTarget() { return obj("GuideArrow").getComponent<game::TargetPod>()->arrowTarget.get(); }
  // The hero arrives at an object (standing on its ground point) and stays a moment.
  void arrive(const std::string& path) {
    Vec3 p = obj(path).transform().position();
    hero().transform().setPosition(Vec3(p.x, 0.9f, p.z));
    frames(4);
  }
  void leave() {
    hero().transform().setPosition(Vec3(0, 0.9f, 0));
    frames(4);
  }
  // Game seconds, running on through the slow-motion scenes.
  void gameSeconds(double s) {
    double until = w().time().time() + s;
    while (w().time().time() < until && w().time().timeScale() > 0) w().frame(1.f / 60);
  }
  bool succeeded() { return active(dialogs().successPanel); }
  bool failed() { return active(dialogs().failedPanel); }
  void picture(const std::string& name) {
    auto* r = w().service<engine::Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->screenshot(std::string(IRONHOLD_RESCUE_PICTURES) + "/" + name));
  }
};

// ---- the controller -------------------------------------------------------------------

TEST_F(Rescues, TheClockReads79sAndRunningOutFailsTheMissionOnce) {
  start(1);  // play started the 80 s fire clock
  ASSERT_TRUE(rescue().timecheck);
  rescue().time = 79.6f + 1.f / 60;
  frames(1);
  EXPECT_EQ(text(rescue().timecountdown), "79s");
  rescue().time = 0.4f + 1.f / 60;
  frames(1);
  EXPECT_EQ(text(rescue().timecountdown), "0s");
  frames(30);
  EXPECT_FALSE(rescue().timecheck);
  EXPECT_TRUE(failed());
  EXPECT_FALSE(active(gm().Controls));
  // No second report: controls shown again stay shown while time runs on.
  gm().Controls->setActive(true);
  w().time().setTimeScale(1);
  frames(120);
  EXPECT_TRUE(active(gm().Controls));
}

TEST_F(Rescues, EveryDestinationStopsTheClockAndOnlyIndicesOneToThreeStartTheLongOne) {
  for (int level : {0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(level);
    play(level);
    rescue().intial_timesetting();
    EXPECT_EQ(rescue().timecheck, level >= 1 && level <= 3);
    if (rescue().timecheck) {
      EXPECT_FLOAT_EQ(rescue().time, 80);
    }
    rescue().starton_failtime();
    EXPECT_FLOAT_EQ(rescue().time, 10);
    gm().StartGame();
    frames(2);
    EXPECT_EQ(text(rescue().timecountdown), "9s");
    rescue().updatecontroles();
    EXPECT_FALSE(rescue().timecheck);
    EXPECT_EQ(text(rescue().timecountdown), "");
    frames(2);
    EXPECT_EQ(text(rescue().timecountdown), "") << "nothing restarts it";
  }
}

TEST_F(Rescues, TheSprayWorksOnlyInTheFireZoneOneSprayAtATimeAndTheFourthPressFinishes) {
  start(1);
  auto& r = rescue();
  auto& fire = *r.Firerescue[4];
  r.startsprayanim();
  EXPECT_EQ(r.totalfirecount, 0) << "outside the fire zone";

  arrive("Mission02/Rescue/Fire/Zone");
  ASSERT_TRUE(Firechecker::Firecheck);
  for (int spray = 1; spray <= 3; ++spray) {
    SCOPED_TRACE(spray);
    r.startsprayanim();
    EXPECT_EQ(r.totalfirecount, spray);
    EXPECT_FALSE(r.isfire);
    EXPECT_TRUE(active(r.Firerescue[12])) << "the water jet";
    frames(2);
    EXPECT_TRUE(heroAnim().isState("Paint") || heroAnim().nextStateName() == "Paint");
    gameSeconds(4.85);
    r.startsprayanim();
    EXPECT_EQ(r.totalfirecount, spray) << "a press during the spray does nothing";
    gameSeconds(0.2);
    EXPECT_TRUE(r.isfire);
    EXPECT_FALSE(active(r.Firerescue[12]));
  }
  EXPECT_TRUE(fire.activeSelf()) << "three sprays leave it burning";
  r.startsprayanim();
  EXPECT_FALSE(fire.activeSelf());
  EXPECT_TRUE(active(r.Firerescue[10]));
  EXPECT_EQ(arrowTarget(), r.Firerescue[10].get());
  EXPECT_TRUE(heroAnim().getBool("carrystate"));
  EXPECT_EQ(r.Firerescue[2]->getComponent<engine::anim::Animator>()->getBool("staticidle"), true);
  EXPECT_FALSE(Firechecker::Firecheck) << "the fire zone went out with the fire";

  // Where a zone outlives the fire, later presses repeat the finish, counting nothing.
  Firechecker::Firecheck = true;
  fire.setActive(true);
  r.startsprayanim();
  EXPECT_FALSE(fire.activeSelf());
  EXPECT_EQ(r.totalfirecount, 3);
}

TEST_F(Rescues, DestinationsAdvanceByIndexAndCount) {
  // Index 1: pick-up, drop-off (a five-second message), second pick-up, success, then
  // only counting. Both pick-ups leave the game at time scale 0.7.
  start(1);
  auto& r = rescue();
  r.updatecontroles();
  gameSeconds(5.3);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0.7f);
  EXPECT_TRUE(hero().activeSelf());
  // The controller points at [7], the spot it puts the hero on; mission 2's ambulance
  // marker, shown just after, points the arrow on to itself.
  EXPECT_EQ(arrowTarget(), r.Firerescue[18].get());
  EXPECT_TRUE(active(r.Firerescue[18]));
  EXPECT_FALSE(hero().getComponent<game::hero::BasicBehaviour>()->offjoystickinput);
  r.updatecontroles();
  EXPECT_TRUE(active(r.personmsg));
  EXPECT_FALSE(heroAnim().getBool("carrystate"));
  EXPECT_EQ(arrowTarget(), r.Firerescue[5].get());
  gameSeconds(5.1);
  EXPECT_FALSE(active(r.personmsg));
  r.updatecontroles();
  gameSeconds(5.3);
  // The second pick-up film brings on the duel (Firerescue[17], the first gangster): its
  // counter takes the arrow, the hero sets the person down and the slow motion ends.
  EXPECT_TRUE(active(r.Firerescue[17]));
  EXPECT_EQ(arrowTarget(), r.Firerescue[17].get());
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  gameSeconds(6);
  EXPECT_FALSE(heroAnim().getBool("carrystate"));
  EXPECT_FALSE(succeeded());
  r.updatecontroles();
  gameSeconds(1.2);
  EXPECT_TRUE(succeeded());
  r.updatecontroles();
  EXPECT_EQ(r.destinpickercount, 5);

  // Indices 2 and 3: pick-up (time scale 1 after it), then success.
  for (int level : {2, 3}) {
    SCOPED_TRACE(level);
    play(level);  // the success panel's ad still covers the screen: no tap through it
    gm().StartGame();
    auto& a = level == 2 ? rescue().Level1 : rescue().Hangwithwall;
    rescue().updatecontroles();
    gameSeconds(0.3);
    EXPECT_FALSE(hero().activeSelf()) << "the film shows a stand-in";
    gameSeconds(8);
    EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
    EXPECT_TRUE(hero().activeSelf());
    EXPECT_TRUE(heroAnim().getBool("carrystate"));
    EXPECT_EQ(arrowTarget(), a[7].get());
    EXPECT_FALSE(active(rescue().SmoothCamera));
    rescue().updatecontroles();
    gameSeconds(1.2);
    EXPECT_TRUE(succeeded());
    EXPECT_EQ(rescue().destinpickercount, 2);
  }

  // Index 0: every destination reports success; the count stays.
  play(0);
  rescue().updatecontroles();
  EXPECT_TRUE(succeeded());
  game::GlobalScripts::CurrLevelIndex = 0;  // the win raised it; a replay of mission 1
  rescue().updatecontroles();
  EXPECT_EQ(rescue().destinpickercount, 0);
}

TEST_F(Rescues, ShortContentIsSkippedWithOneLineAndTheSceneGoesOn) {
  start(2);
  rescue().Level1.resize(4);  // the scattered crates, the pile and everything after are gone
  engine::Log::clear();
  rescue().updatecontroles();
  gameSeconds(8);
  EXPECT_TRUE(hero().activeSelf()) << "the pick-up ran to its end";
  EXPECT_TRUE(active(rescue().UIcanvas));
  EXPECT_TRUE(engine::Log::contains("RescueController: Level1 has no element 6, skipped"));
  int lines = 0;
  for (auto& l : engine::Log::lines())
    if (l == "RescueController: Level1 has no element 5, skipped") ++lines;
  EXPECT_EQ(lines, 1);
}

TEST_F(Rescues, IntrosWithoutContentEndAtOnceAndTheSecondFirePickUpIsIndexOneOnly) {
  start(5);
  gameSeconds(6);
  EXPECT_FALSE(active(rescue().SmoothCamera));
  start(2);
  rescue().showpickingscene1();
  frames(3);
  EXPECT_TRUE(hero().activeSelf());
  EXPECT_TRUE(active(rescue().UIcanvas));
}

// ---- the six rescues, from each mission's start ------------------------------------------

TEST_F(Rescues, Mission1TheFallFromTheWatchtowerEndsInTheHerosArmsAndTheInfirmaryWins) {
  start(0);
  EXPECT_FALSE(active(rescue().UIcanvas)) << "the film takes the controls";
  gameSeconds(8);
  EXPECT_FALSE(hero().activeSelf());
  gameSeconds(17);
  EXPECT_TRUE(hero().activeSelf());
  EXPECT_TRUE(active("Hero/Carried"));
  EXPECT_TRUE(heroAnim().getBool("carrystate"));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  EXPECT_TRUE(active(rescue().UIcanvas));
  EXPECT_EQ(arrowTarget(), &obj("Mission01/Rescue/Infirmary"));
  EXPECT_FALSE(active("Mission01/Rescue/Man"));
  arrive("Mission01/Rescue/Infirmary");
  EXPECT_TRUE(succeeded());
}

TEST_F(Rescues, Mission2TheFireIsSprayedOutAndTheFourPeopleCarriedOut) {
  start(1);
  gameSeconds(6.6);
  EXPECT_TRUE(active("Mission02/Rescue/Fire"));
  EXPECT_TRUE(rescue().timecheck) << "the fire clock runs from play";
  arrive("Mission02/Rescue/Fire/Zone");
  EXPECT_GT(rescue().time, 79.5f) << "the edge of the smoke gives the full 80 s again";
  // Facing the doorway, the camera behind, as a player turns to the fire.
  hero().transform().setEulerAngles(Vec3(0, 90, 0));
  w().findComponent<game::hero::ThirdPersonOrbitCam>()->angleH = 90;
  rescue().startsprayanim();
  gameSeconds(1.5);
  picture("fire_sprayed.png");
  gameSeconds(3.6);
  for (int press = 0; press < 3; ++press) {
    rescue().startsprayanim();
    gameSeconds(5.1);
  }
  EXPECT_FALSE(active("Mission02/Rescue/Fire"));
  EXPECT_TRUE(active("Mission02/Rescue/Beam")) << "a burning beam blocks the doorway";

  arrive("Mission02/Rescue/MedicPoint");
  EXPECT_FALSE(rescue().timecheck) << "the first destination stops the clock";
  gameSeconds(5.3);
  EXPECT_TRUE(active("Mission02/Rescue/OnBlanket"));
  EXPECT_TRUE(active("Mission02/Rescue/AmbulanceDoor"));
  arrive("Mission02/Rescue/AmbulanceDoor");
  EXPECT_FALSE(active("Hero/Carried"));
  EXPECT_FALSE(active("Mission02/Rescue/Beam")) << "the doorway is clear";
  arrive("Mission02/Rescue/Doorway");
  gameSeconds(5.3);
  EXPECT_FALSE(active("Mission02/Rescue/WindowNorth"));
  EXPECT_TRUE(active("Hero/Carried"));
  EXPECT_TRUE(active("Mission02/Duel/Gangster1")) << "the duel that wins the mission begins";
  gameSeconds(2);
  EXPECT_FALSE(active("Hero/Carried")) << "set down before the gangster comes near";
  EXPECT_FALSE(heroAnim().getBool("carrystate"));
  EXPECT_GT(glm::length(obj("Mission02/Duel/Gangster1").transform().position() - hero().transform().position()), 2.8f);
  EXPECT_FALSE(failed());
}

TEST_F(Rescues, Mission2TheFireClockRunsOutToFailure) {
  start(1);
  obj("Mission02/Enemies").setActive(false);  // the clock, not the guards, ends this one
  gameSeconds(79);
  EXPECT_FALSE(failed());
  EXPECT_EQ(text(rescue().timecountdown), "0s");
  gameSeconds(2);
  EXPECT_TRUE(failed());
}

TEST_F(Rescues, Mission3TheBoyIsLiftedFromTheCrates) {
  start(2);
  gameSeconds(7);
  // The guards are out too, but the arrow leads to the boy the banner cries about.
  EXPECT_EQ(arrowTarget(), &obj("Mission03/Rescue/Crates"));
  arrive("Mission03/Rescue/Crates");
  // One boy at a time: the film's boy stands where the waving one was, and is gone once
  // the hero holds him.
  for (int step = 0; step < 16; ++step) {
    gameSeconds(0.5);
    EXPECT_FALSE(active("Mission03/Rescue/BoyLifting") && active("Mission03/Rescue/Pile/Boy")) << step;
    EXPECT_FALSE(active("Mission03/Rescue/BoyLifting") && active("Hero/Carried")) << step;
  }
  EXPECT_TRUE(heroAnim().getBool("carrystate"));
  EXPECT_FALSE(active("Mission03/Rescue/Pile"));
  EXPECT_TRUE(active("Mission03/Rescue/Scattered"));
  EXPECT_EQ(arrowTarget(), &obj("Mission03/Rescue/SafeSpot"));
  EXPECT_TRUE(active("Mission03/Rescue/SafeSpot"));
  // Set down at the safe spot; the mission goes on with its objectives.
  arrive("Mission03/Rescue/SafeSpot");
  frames(2);
  EXPECT_FALSE(heroAnim().getBool("carrystate"));
  EXPECT_FALSE(active("Hero/Carried"));
  EXPECT_FALSE(succeeded());
  EXPECT_FALSE(failed());
}

TEST_F(Rescues, Mission4TheManFromTheWallIsCaughtAndCarriedToTheMedics) {
  start(3);
  gameSeconds(7);
  arrive("Mission04/Rescue/Pipe/Slipping");
  EXPECT_LE(rescue().time, 10);
  EXPECT_TRUE(active("Mission04/Rescue/WallFoot/Slipping"));
  arrive("Mission04/Rescue/WallFoot");
  EXPECT_FALSE(rescue().timecheck);
  gameSeconds(8);
  EXPECT_TRUE(heroAnim().getBool("carrystate"));
  EXPECT_EQ(arrowTarget(), &obj("Mission04/Rescue/MedicTent"));
  arrive("Mission04/Rescue/MedicTent");
  EXPECT_TRUE(succeeded());
}

TEST_F(Rescues, Mission5TheFollowCameraRidesDownWithTheInformerThenTheObjectivesWin) {
  start(4);
  gameSeconds(3.2);
  EXPECT_TRUE(active(rescue().SmoothCamera));
  gameSeconds(4.2);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0.4f);
  const float high = obj("Mission05/Rescue/Informer/pelvis").transform().position().y;
  gameSeconds(0.4);
  picture("fall_follow_camera.png");
  EXPECT_LT(obj("Mission05/Rescue/Informer/pelvis").transform().position().y, high) << "falling";
  gameSeconds(20);
  EXPECT_FALSE(active(rescue().SmoothCamera));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  EXPECT_TRUE(active(rescue().UIcanvas)) << "the hero stayed in control";

  for (int guard = 0; guard < 4; ++guard) objectives().EnemyKilled();
  gameSeconds(2.5);
  arrive("Mission05/OfficeKey");
  gameSeconds(2.5);
  arrive("Mission05/MainGate");
  gameSeconds(1.2);
  EXPECT_TRUE(succeeded());
}

TEST_F(Rescues, Mission7TheInjuredManIsPickedUpAndCarriedToTheAmbulance) {
  start(6);
  engine::Ref<engine::GameObject> injured = &obj("Mission07/Rescue/Injured");
  gameSeconds(7);
  EXPECT_EQ(arrowTarget(), &obj("Mission07/Rescue/Reach"));
  arrive("Mission07/Rescue/Reach");
  gameSeconds(4.2);
  EXPECT_TRUE(heroAnim().getBool("carrystate"));
  EXPECT_TRUE(active("Hero/Carried"));
  EXPECT_FALSE(active(injured)) << "handed to the hero, then hidden";
  EXPECT_EQ(arrowTarget(), &obj("Mission07/Rescue/Ambulance"));
  arrive("Mission07/Rescue/Ambulance");
  EXPECT_TRUE(succeeded());
}

// A player runs at the burning front from wherever he comes: he ends against it, never
// behind the fire wall in the doorway (whose destination would start the carries before
// the fire is out), and wherever he stands against it the spray works.
TEST_F(Rescues, Mission2RunningIntoTheFireFrontStopsThereAndTheSprayWorks) {
  struct Run {
    float z, heading;
  } runs[] = {{0, 90}, {1.3f, 90}, {3.3f, 90}, {4.2f, 90}, {-4.2f, 90}, {2.5f, 110}, {-4.2f, 70}, {4.2f, 110}};
  for (const Run& run : runs) {
    SCOPED_TRACE(testing::Message() << "from z " << run.z << " heading " << run.heading);
    start(1);
    obj("Mission02/Enemies").setActive(false);
    gameSeconds(6.6);
    hero().transform().setPosition(Vec3(16, 0.9f, run.z));
    hero().transform().setEulerAngles(Vec3(0, run.heading, 0));
    w().findComponent<game::hero::ThirdPersonOrbitCam>()->angleH = run.heading;
    modules->scenarioHooks().axis(w(), "Vertical", 1);  // pushed at a run
    gameSeconds(5);
    modules->scenarioHooks().axis(w(), "Vertical", 0);
    Vec3 p = hero().transform().position();
    EXPECT_LT(p.x, 24) << "still outside the doorway";
    EXPECT_EQ(rescue().destinpickercount, 0) << "no destination reached";
    if (std::abs(p.z) < 5) {
      EXPECT_TRUE(Firechecker::Firecheck) << "against the front at z " << p.z;
      rescue().startsprayanim();
      EXPECT_EQ(rescue().totalfirecount, 1);
    }
  }
}

// Between the fire going out and the ambulance the beam lies across the doorway: the
// doorway is no destination then (the medics come first).
TEST_F(Rescues, Mission2TheDoorwayWaitsForTheAmbulance) {
  start(1);
  obj("Mission02/Enemies").setActive(false);
  gameSeconds(6.6);
  EXPECT_TRUE(active("Mission02/Rescue/Doorway")) << "where the arrow points: the burning door";
  arrive("Mission02/Rescue/Fire/Zone");
  for (int press = 0; press < 4; ++press) {
    rescue().startsprayanim();
    gameSeconds(5.1);
  }
  ASSERT_FALSE(active("Mission02/Rescue/Fire"));
  EXPECT_FALSE(active("Mission02/Rescue/Doorway"));
  arrive("Mission02/Rescue/MedicPoint");
  gameSeconds(5.3);
  EXPECT_FALSE(active("Mission02/Rescue/Doorway"));
  EXPECT_EQ(arrowTarget(), &obj("Mission02/Rescue/AmbulanceDoor")) << "the arrow leads on to the ambulance";
  arrive("Mission02/Rescue/AmbulanceDoor");
  EXPECT_TRUE(active("Mission02/Rescue/Doorway"));
  EXPECT_EQ(arrowTarget(), &obj("Mission02/Rescue/Doorway"));
}

// What a new player reads and follows in the first seconds of the rescue missions: no
// rescue line on the start screen (it sat on the title), the arrow on the rescue's first
// place (not on a guard across the yard), and no later step's hint before its time.
TEST_F(Rescues, TheFirstHintsAndTheArrowSayTheRescuesFirstStep) {
  auto banner = [&] {
    engine::GameObject* b = objectives().lastcheckpointtext->object().parent();
    return b && b->activeInHierarchy() ? text(objectives().lastcheckpointtext) : std::string();
  };
  const std::string doorway = "Back into the doorway: two are still inside";

  play(2);
  frames(3);
  EXPECT_FALSE(active("Mission03/Rescue/Cry/Text")) << "the cry waits for play, off the title";
  start(2);
  gameSeconds(1);
  EXPECT_TRUE(active("Mission03/Rescue/Cry/Text"));
  EXPECT_EQ(arrowTarget(), &obj("Mission03/Rescue/Crates")) << "the boy first, the guards after";
  gameSeconds(7);
  EXPECT_EQ(arrowTarget(), &obj("Mission03/Rescue/Crates"));

  start(1);
  obj("Mission02/Enemies").setActive(false);
  for (int t = 0; t < 8; ++t) {
    gameSeconds(1);
    EXPECT_NE(banner(), doorway) << "at " << t + 1 << " s, the fire not yet out";
  }
  EXPECT_EQ(banner(), "Put out the fire: stand before the burning door and tap Spray");
  arrive("Mission02/Rescue/Fire/Zone");
  for (int press = 0; press < 4; ++press) {
    rescue().startsprayanim();
    gameSeconds(5.1);
  }
  arrive("Mission02/Rescue/MedicPoint");
  gameSeconds(5.3);
  EXPECT_NE(text(objectives().lastcheckpointtext), doorway);
  arrive("Mission02/Rescue/AmbulanceDoor");
  frames(10);
  EXPECT_EQ(banner(), doorway) << "said when the doorway is the next place";
}

}  // namespace
}  // namespace gametest

