// The rescue missions' triggers and the follow camera, on small scenes with real
// physics: destination markers, fire zones (and the flag not outliving its scene),
// checkpoints, hint triggers, the view-distance switch, the pick-up demonstration, and
// the follow camera's settling, dampings, stopped time and lost target.
#include "tests/game/game_fixture.h"

#include "engine/anim/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "game/rescue/follow_camera.h"
#include "game/rescue/markers.h"
#include "game/rescue/rescue_controller.h"

namespace gametest {
namespace {

using engine::Vec3;
using game::rescue::Firechecker;
using game::rescue::SmoothFollow;

// A body with the given tag that the test moves around (dynamic, so that it touches
// static solids too; no gravity, no turning).
std::string walker(const char* name, const char* tag, Vec3 at) {
  // snprintf cuts the text at the buffer's size instead of running over it, so a very long name
  // would yield incomplete scene text. Keep names short.
  char buf[512];
  std::snprintf(buf, sizeof buf, R"(object "%s" tag="%s"
  position %g %g %g
  component Rigidbody
    useGravity = false
    freezeRotationX = true
    freezeRotationY = true
    freezeRotationZ = true
  end
  component CapsuleCollider
    radius = 0.3
    height = 1.8
  end
end
)",
                name, tag, at.x, at.y, at.z);
  // The return type is std::string, so the text is copied out of the local buffer before that goes
  // away.
  return buf;
}

// Builds a box 2 units wide centred on the given point: at (0, 1, 0) it spans -1 to 1 in x and z.
// The fields are pasted as they are into the component's block, so each must bring its own
// indentation and line end. As in walker, text beyond the buffer is cut.
std::string box(const char* name, Vec3 at, bool trigger, const char* component, const char* fields = "") {
  char buf[512];
  std::snprintf(buf, sizeof buf, R"(object "%s"
  position %g %g %g
  component BoxCollider
    isTrigger = %s
    size = 2 2 2
  end
  component %s
%s  end
end
)",
                name, at.x, at.y, at.z, trigger ? "true" : "false", component, fields);
  return buf;
}

// Each test writes its own small scene out of walker and box text, then moves the bodies by hand
// and looks at what the contact changed.
class RescueTriggers : public GameWorld {
 protected:
  // A failed ASSERT here leaves only this helper, not the test that called it. The two frames let
  // the new objects start before anything is moved.
  void scene(const std::string& text) {
    ASSERT_TRUE(w().loadSceneFromText("RescueYard", text, "rescue_yard.scene")) << w().lastLoadError();
    frames(2);
  }
  // Puts the body straight at the new place instead of walking it there, so only the destination
  // matters for contacts. The frames after it give the physics time to report what was entered or
  // left.
  void moveTo(const char* name, Vec3 p) {
    obj(name).transform().setPosition(p);
    frames(3);
  }
  // The fire flag is static and shared by all zones, so it would carry over into the next test if
  // a check failed while it was up.
  void TearDown() override {
    Firechecker::Firecheck = false;
    GameWorld::TearDown();
  }
};

// The least a rescue trigger needs: the tagged controller with the objective handler, and a hint
// text below a banner that starts hidden.
const char* kGameController = R"(object "GameController" tag="GameController"
  component RescueController
  end
  component ObjectiveHandler_ZI3
    lastcheckpointtext = @"Canvas/Banner/Text"
  end
end
object "Canvas"
  component Canvas
  end
  object "Banner" active=false
    object "Text"
      component Text
      end
    end
  end
end
)";

TEST_F(RescueTriggers, ADestinationMarkerAdvancesTheRescueOnceForTheHeroAndIgnoresOthers) {
  game::GlobalScripts::CurrLevelIndex = 5;  // no content: a destination only stops the countdown
  scene(std::string(kGameController) + walker("Hero", "Player", {0, 1, -10}) + walker("Guard", "Enemy", {5, 1, -10}) +
        box("Marker", {0, 1, 0}, true, "DestinationPicker"));
  auto* rescue = w().findComponent<game::rescue::RescueController>();
  // Starts the countdown first, because stopping it is the visible effect by which the test
  // recognises that the marker advanced the rescue.
  rescue->starton_failtime();

  moveTo("Guard", {0, 1, 0});
  EXPECT_TRUE(active("Marker")) << "a guard walking in changes nothing";
  EXPECT_TRUE(rescue->timecheck);
  moveTo("Guard", {5, 1, -10});

  // Emptied just before the hero arrives, so that the count of "player" lines below covers his
  // arrival alone. Exactly one line means the marker fired once, though he stands in it for
  // several frames.
  engine::Log::clear();
  moveTo("Hero", {0, 1, 0});
  EXPECT_FALSE(active("Marker"));
  EXPECT_FALSE(rescue->timecheck) << "updatecontroles stopped the countdown";
  EXPECT_EQ(std::count(engine::Log::lines().begin(), engine::Log::lines().end(), "player"), 1);
}

TEST_F(RescueTriggers, AReachTriggerCallsItsBindingsOnTheHerosFirstArrivalOnly) {
  // The cue is bound to starton_failtime, whose running countdown is easy to observe: timecheck
  // stays false for the guard and turns true for the hero.
  scene(std::string(kGameController) + walker("Hero", "Player", {0, 1, -10}) + walker("Guard", "Enemy", {5, 1, -10}) +
        box("Cue", {0, 1, 0}, true, "ReachTrigger", "    onReach = [@GameController -> starton_failtime]\n"));
  auto* rescue = w().findComponent<game::rescue::RescueController>();
  moveTo("Guard", {0, 1, 0});
  EXPECT_FALSE(rescue->timecheck);
  EXPECT_TRUE(active("Cue"));
  moveTo("Hero", {0, 1, 0});
  EXPECT_TRUE(rescue->timecheck);
  EXPECT_GT(rescue->time, 9.9f) << "a 10 s countdown, just started";
  EXPECT_FALSE(active("Cue")) << "it switches itself off";
}

TEST_F(RescueTriggers, LeavingOneFireZoneWhileInAnotherClearsTheFlagAndNoZoneLetsItOutliveTheScene) {
  scene(walker("Hero", "Player", {0, 1, -10}) + box("ZoneA", {0, 1, 0}, true, "Firechecker") +
        box("ZoneB", {1.5f, 1, 0}, true, "Firechecker"));
  // Zone A spans x from -1 to 1 and zone B from 0.5 to 2.5. The hero's radius is 0.3, so at 0.75
  // he reaches from 0.45 to 1.05 and touches both; at 2.2 he starts at 1.9 and is in B only.
  moveTo("Hero", {0.75f, 1, 0});  // inside both
  EXPECT_TRUE(Firechecker::Firecheck);
  moveTo("Hero", {2.2f, 1, 0});  // out of A, still in B
  EXPECT_FALSE(Firechecker::Firecheck) << "leaving any zone clears the shared flag";
  moveTo("Hero", {0, 1, -10});
  moveTo("Hero", {-0.5f, 1, 0});  // A only
  EXPECT_TRUE(Firechecker::Firecheck) << "entering a zone sets it again";

  // A zone switched off around the hero takes the flag with it.
  obj("ZoneA").setActive(false);
  frames(2);
  EXPECT_FALSE(Firechecker::Firecheck);

  // Restarting or leaving the mission while standing in the fire: the next scene
  // starts with the flag down (a scene teardown sends no trigger exits).
  obj("ZoneA").setActive(true);
  frames(3);
  // An ASSERT, because the check after the scene change proves nothing unless the flag was up
  // before it.
  ASSERT_TRUE(Firechecker::Firecheck);
  // The new scene has no fire zone at all, so nothing in it could lower the flag later. It has to
  // be down already as a result of the old scene's end.
  scene(walker("Hero", "Player", {40, 1, 0}));
  EXPECT_FALSE(Firechecker::Firecheck);
}

TEST_F(RescueTriggers, ACheckpointCountsOnceAsATriggerOrAsASolidContact) {
  // One mission of two objectives, so that one checkpoint is one step.
  const char* objectives = R"(object "Objectives"
  component Level
    All = [@"Objectives/Reach", @"Objectives/Leave"]
  end
  object "Reach"
    component Objective
    end
  end
  object "Leave"
    component Objective
    end
  end
end
object "Handler"
  component ObjectiveHandler_ZI3
    AllObjectives = [@"Objectives"]
  end
end
)";
  for (bool trigger : {true, false}) {
    SCOPED_TRACE(trigger ? "trigger" : "solid");
    scene(std::string(objectives) + walker("Hero", "Player", {0, 1, -10}) + box("Point", {0, 1, 0}, trigger, "CheckPoint"));
    auto& handler = *game::ObjectiveHandler_ZI3::get();
    // Called by hand to start the objectives, so that the checkpoint has a current one to
    // complete.
    handler.InitObjeiveMech();
    // A trigger can be entered up to its centre, but a solid is only touched. At z = -1.2 the
    // capsule's front reaches -0.9, which is 0.1 inside the box face at -1 and enough for a
    // contact.
    moveTo("Hero", {0, 1, trigger ? 0.f : -1.2f});
    moveTo("Hero", {0, 1, -10});
    // The second visit is the point of the test: Progress must stay at 1 of the 2 objectives,
    // because the checkpoint has switched itself off.
    moveTo("Hero", {0, 1, trigger ? 0.f : -1.2f});
    EXPECT_EQ(handler.Progress, 1);
    EXPECT_FALSE(active("Point"));
  }
}

TEST_F(RescueTriggers, AHintTriggerShowsItsTextOnEveryNewContact) {
  scene(std::string(kGameController) + walker("Hero", "Player", {0, 1, -10}) +
        box("Hint", {0, 1, 0}, false, "Textshower", "    Text = \"Spray the fire\"\n"));
  auto& banner = *obj("Canvas/Banner/Text").getComponent<engine::ui::Text>();
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    // Cleared before each visit, so the text left by the first one can't make the second pass.
    banner.setText("");
    moveTo("Hero", {0, 1, -1.2f});
    // The banner doesn't appear in the same moment as the contact, so a short wait comes before
    // the check.
    seconds(0.2);
    EXPECT_EQ(banner.text, "Spray the fire");
    EXPECT_TRUE(active("Canvas/Banner"));
    moveTo("Hero", {0, 1, -10});
  }
}

TEST_F(RescueTriggers, TheViewDistanceSwitchSetsFiftyOrAHundredAndNeedsItsCamera) {
  // With both flags set the outer value wins. With neither set, or with no camera assigned, the
  // clip distance keeps the 300 the scene gave it.
  struct Case {
    bool inner, outer, camera;
    float farClip;
  } cases[] = {{true, false, true, 50}, {false, true, true, 100}, {true, true, true, 100},
               {false, false, true, 300}, {true, true, false, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "inner " << c.inner << " outer " << c.outer << " camera " << c.camera);
    std::string fields = std::string("    inner = ") + (c.inner ? "true" : "false") + "\n    outer = " +
                         (c.outer ? "true" : "false") + "\n    Camra = " + (c.camera ? "@\"Cam\"" : "none") + "\n";
    scene("object \"Cam\"\n  component Camera\n    farClip = 300\n  end\nend\n" + walker("Hero", "Player", {0, 1, -10}) +
          walker("Guard", "Enemy", {3, 1, -10}) + box("Switch", {0, 1, 0}, true, "camracontrol", fields.c_str()));
    auto& cam = *obj("Cam").getComponent<engine::Camera>();
    moveTo("Guard", {0, 1, 0});
    EXPECT_FLOAT_EQ(cam.farClip, 300) << "only the hero switches";
    moveTo("Hero", {0, 1, 0});
    EXPECT_FLOAT_EQ(cam.farClip, c.farClip);
  }
}

TEST_F(RescueTriggers, ThePickUpDemonstrationWaitsWhileTimeIsStopped) {
  scene(R"(object "Holder"
  position 5 0 0
  object "Hands"
    position 0 1.2 0.4
  end
end
object "Model"
  position -3 0 0
  component Figure
    avatar = "civilian_child"
  end
  component Animator
    controller = "standin"
    avatar = "civilian_child"
    applyRootMotion = false
  end
end
object "Demo"
  component Playtutorial
    player = @"Holder/Hands"
    player1 = @"Model"
  end
end
)");
  auto& model = obj("Model");
  auto& anim = *model.getComponent<engine::anim::Animator>();
  w().time().setTimeScale(0);
  // Steps the world directly: 600 frames of 1/60 s are ten seconds of real time, well past both
  // steps of the demonstration, yet no game time passes at a scale of 0.
  for (int i = 0; i < 600; ++i) w().frame(1.f / 60);  // ten seconds of a stopped game
  EXPECT_EQ(anim.stateName(), "Stand");
  EXPECT_EQ(model.parent(), nullptr);

  w().time().setTimeScale(1);
  // The waits add up to 3.9, 4.2 and 6.7 s of game time, so they bracket the pick-up at 4 s and
  // end just after the hand-over at 6.6 s.
  seconds(3.9);
  EXPECT_EQ(anim.stateName(), "Stand") << "not before 4 s of game time";
  seconds(0.3);
  // While the animator blends between two states, the old one is still the current state and
  // PickUp is the next. Once the blend is over there is no next state, so the current one is
  // compared.
  EXPECT_EQ(anim.nextStateName().empty() ? anim.stateName() : anim.nextStateName(), "PickUp");
  seconds(2.5);
  EXPECT_EQ(model.parent(), &obj("Holder/Hands")) << "handed over at 6.6 s";
  // The world pose is the holder's pose under its own parent.
  EXPECT_NEAR(glm::length(model.transform().position() - Vec3(0, 1.2f, 0.4f)), 0, 1e-4f);
}

// ---- the follow camera ----------------------------------------------------------------

class FollowCamera : public GameWorld {
 protected:
  // The target faces 30 degrees and the camera starts 20 units up, away from its final place, so
  // the tests can watch it move there.
  void SetUp() override {
    GameWorld::SetUp();
    ASSERT_TRUE(w().loadSceneFromText("Film", R"(object "Target"
  position 4 2 -3
  rotation 0 30 0
end
object "Cam"
  position 0 20 0
  component Camera
  end
  component SmoothFollow
    target = @"Target"
  end
end
)",
                                      "film.scene"))
        << w().lastLoadError();
    frames(1);
  }
  SmoothFollow& follow() { return *obj("Cam").getComponent<SmoothFollow>(); }
  engine::Transform& cam() { return obj("Cam").transform(); }
  engine::Transform& target() { return obj("Target").transform(); }
  // Where the camera settles: `distance` behind along the heading, `height` above.
  Vec3 settled(float headingDegrees) {
    // Despite its name the vector points forward along the heading, and subtracting it puts the
    // point behind. At heading 0 that is toward -z; at 180 the vector turns round and the point
    // lies at +z, in front.
    Vec3 back = engine::quatAngleAxis(headingDegrees, Vec3(0, 1, 0)) * Vec3(0, 0, 1);
    Vec3 p = target().position() - back * follow().distance;
    p.y = target().position().y + follow().height;
    return p;
  }
  bool looksAtTarget() {
    Vec3 to = glm::normalize(target().position() - cam().position());
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.9999
    // allows an error of about 0.8 degrees.
    return glm::dot(to, cam().forward()) > 0.9999f;
  }
};

TEST_F(FollowCamera, SettlesBehindTheTargetOrInFrontWithAHalfTurnOffsetLookingAtIt) {
  for (float x : {0.f, 180.f}) {
    SCOPED_TRACE(x);
    // X is added to the target's heading of 30 degrees, so the second pass aims for 210. The eight
    // seconds give the damped motion time to come within a hundredth of a unit.
    follow().X = x;
    seconds(8);
    EXPECT_LT(glm::length(cam().position() - settled(30 + x)), 1e-2f);
    EXPECT_TRUE(looksAtTarget());
  }
  // With X = 180 the camera stands on the target's facing side.
  EXPECT_GT(glm::dot(cam().position() - target().position(), target().forward()), 0);
}

TEST_F(FollowCamera, ADampingOfZeroFreezesItsPartAndAFactorAboveOneLandsAtOnce) {
  // The last two arguments are the height damping and the rotation damping. Here the height is
  // frozen while the turn still works; the next switch reverses the two.
  follow().CameraSwitch_damp(&obj("Target"), 6, 2, 0, 3);
  seconds(6);
  const float heightBefore = cam().position().y;
  target().setPosition(target().position() + Vec3(0, 5, 0));
  seconds(3);
  EXPECT_NEAR(cam().position().y, heightBefore, 1e-4f) << "height damping 0: the height no longer follows";

  follow().CameraSwitch_damp(&obj("Target"), 6, 2, 2, 0);
  const float heading = cam().eulerAngles().y;
  target().setEulerAngles(Vec3(0, 120, 0));
  seconds(3);
  // deltaAngle measures the short way round, so 359 and 1 degrees count as 2 apart. A plain
  // subtraction could report a large turn where there was none.
  EXPECT_NEAR(engine::deltaAngle(cam().eulerAngles().y, heading), 0, 0.05f)
      << "rotation damping 0: the heading no longer follows";

  // One long frame with big dampings: the factors pass 1 and the camera lands on the
  // wanted place instead of overshooting.
  follow().CameraSwitch_damp(&obj("Target"), 6, 2, 50, 50);
  // A frame of 0.1 s times a damping of 50 gives a factor of 5. Taken as it is, that would carry
  // the camera five times the remaining way, so landing on the place shows that the factor is held
  // at 1.
  w().frame(0.1f);
  EXPECT_LT(glm::length(cam().position() - settled(120)), 1e-3f);
}

TEST_F(FollowCamera, StoppedTimeHoldsHeadingAndHeightAndALostTargetLeavesTheCameraWhereItIs) {
  // Stopping the clock after the camera had settled would prove nothing, so it happens while there
  // is still a way to go.
  seconds(1);  // half way: both still moving
  w().time().setTimeScale(0);
  const Vec3 before = cam().position();
  frames(30);
  EXPECT_LT(glm::length(cam().position() - before), 1e-5f);

  w().time().setTimeScale(1);
  seconds(1);
  const Vec3 place = cam().position();
  const engine::Quat turn = cam().rotation();
  w().destroyImmediate(&obj("Target"));
  frames(30);
  // The reference tests false once its object is destroyed. The camera must notice that and write
  // nothing, which is why position and rotation are compared exactly, without a tolerance.
  EXPECT_FALSE(follow().target);
  EXPECT_EQ(cam().position(), place);
  EXPECT_EQ(cam().rotation(), turn);
}

TEST_F(FollowCamera, PresetsPickTheirTargetAndSettings) {
  struct Case {
    // Each row pairs a preset method with the member that holds its target, so one loop can check
    // them all through pointers to members.
    void (SmoothFollow::*preset)();
    engine::Ref<engine::GameObject> SmoothFollow::*slot;
    float distance, height, heightDamping, rotationDamping;
  } cases[] = {
      {&SmoothFollow::player_cams, &SmoothFollow::playercam, 9, 3, 1, 2},
      {&SmoothFollow::player_cams1, &SmoothFollow::playercam1, 9, 3, 1, 2},
      {&SmoothFollow::player_cams2, &SmoothFollow::playercam2, 9, 3, 1, 2},
      {&SmoothFollow::player_cams3, &SmoothFollow::playercam3, 9, 3, 1, 2},
      {&SmoothFollow::rober_cams, &SmoothFollow::robbercam, 9, 3, 1, 2},
      {&SmoothFollow::Truck_Cam_rotation, &SmoothFollow::truck_camrotation, 10, 3, 0.5f, 0.5f},
      {&SmoothFollow::fire_Cam_rotation, &SmoothFollow::firecam, 10, 3, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    // Clears the target left by the previous row, so a preset that sets none can't pass on the old
    // one.
    follow().CameraSwitch(nullptr, 1, 1);
    // Only this row's slot is filled, and it is emptied again at the end of the pass. A preset
    // that read another slot would therefore find no target and fail.
    follow().*c.slot = &obj("Target");
    (follow().*c.preset)();
    EXPECT_EQ(follow().target.get(), &obj("Target"));
    EXPECT_FLOAT_EQ(follow().distance, c.distance);
    EXPECT_FLOAT_EQ(follow().height, c.height);
    EXPECT_FLOAT_EQ(follow().heightDamping, c.heightDamping);
    EXPECT_FLOAT_EQ(follow().rotationDamping, c.rotationDamping);
    follow().*c.slot = nullptr;
  }
}

}  // namespace
}  // namespace gametest
