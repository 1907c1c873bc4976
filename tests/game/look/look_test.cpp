// The look and feel on the real mission scene and on small rigs: blows that flash and
// shake, a cape that trails, the screen's edge and tint, the task that gives way.
#include <array>
#include <cmath>

#include "engine/anim/figure.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/render/draw2d.h"
#include "engine/render/particles.h"
#include "game/combat/health_manager.h"
#include "game/look/cape.h"
#include "game/look/feedback.h"
#include "game/look/marker.h"
#include "game/look/passing_text.h"
#include "game/mission/target_pod.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"
#include "game/hero/transform_manager.h"
#include "engine/anim/avatar.h"
#include "engine/platform/prefs.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

class LookTest : public gametest::GameWorld {
 protected:
  // What a picture shows (the glow may wait for one to be lit).
  float brightestFlash(engine::GameObject& o) {
    w().preparePicture();
    return brightest(o);
  }
  float brightest(engine::GameObject& o) {
    float m = 0;
    for (const auto& c : o.components())
      if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.get())) m = std::max(m, r->flash);
    for (auto* ch : o.children()) m = std::max(m, brightest(*ch));
    return m;
  }
};

TEST_F(LookTest, BlowsOnTheHeroFlashItsBodyAndOnlyStrongOnesSparkAndShake) {
  play(8);  // the hero on its feet from the start
  gm().StartTheGamePlay();
  frames(5);
  engine::GameObject& hero = obj("Hero");
  auto* health = hero.getComponent<game::HealthManager>();
  auto* shake = obj("Main Camera").getComponent<game::look::CameraShake>();
  auto* sparks = obj("Effects/Sparks").getComponent<engine::ParticleSystem>();
  ASSERT_TRUE(health && shake && sparks);

  health->OnHit(3);
  frames(1);
  EXPECT_GT(brightestFlash(hero), 0.2f) << "a weak blow flashes";
  EXPECT_EQ(shake->trauma(), 0.f) << "but does not shake the camera";
  EXPECT_EQ(sparks->aliveCount(), 0);
  frames(20);
  EXPECT_EQ(brightestFlash(hero), 0.f) << "the flash is over within a fraction of a second";

  health->OnHit(25);
  frames(1);
  EXPECT_GT(brightestFlash(hero), 0.2f);
  EXPECT_GT(shake->trauma(), 0.2f);
  EXPECT_GT(sparks->aliveCount(), 10);
  auto* cam = obj("Main Camera").getComponent<engine::Camera>();
  frames(3);
  EXPECT_GT(glm::length(cam->viewOffset), 1e-3f) << "the view jitters";
  seconds(1.5);
  EXPECT_EQ(shake->trauma(), 0.f);
  EXPECT_EQ(cam->viewOffset, Vec3(0)) << "and comes to rest where the orbit camera put it";
}

TEST_F(LookTest, TheHerosCapeHangsBehindAndTrailsWhenItMoves) {
  play(8);  // a mission that starts with the hero on its feet (no rescue scene)
  gm().StartTheGamePlay();
  seconds(1.5);  // the hero has landed on its start and the cloth has settled
  auto* cape = w().findComponent<game::look::Cape>();
  ASSERT_TRUE(cape) << "the hero wears its cape";
  EXPECT_EQ(cape->object().childCount(), size_t(cape->segmentCount())) << "one piece of cloth per segment";
  engine::Transform& top = cape->transform();
  auto behind = [&](int i) { return -glm::dot(cape->node(i) - top.position(), top.forward()); };
  const int hem = cape->segmentCount();
  for (int i = 1; i <= hem; ++i) EXPECT_GT(behind(i), 0.f) << "node " << i << " stays behind the back";
  const float atRest = behind(hem);

  // Running (the player holds the stick forward): the hem streams out behind.
  const Vec3 from = top.position();
  modules->scenarioHooks().axis(w(), "Vertical", 1);
  seconds(1.5);
  EXPECT_GT(glm::length(top.position() - from), 3.f) << "the hero ran";
  EXPECT_GT(behind(hem), atRest + 0.15f) << "at rest " << atRest << ", running " << behind(hem);
  for (int i = 1; i <= hem; ++i) EXPECT_GT(behind(i), 0.f) << "node " << i;
  const float segment = cape->length / float(hem);
  for (int i = 1; i <= hem; ++i)
    EXPECT_NEAR(glm::length(cape->node(i) - cape->node(i - 1)), segment, 0.01f) << "the cloth does not stretch";
  // A picture shows the pieces where the cloth is now (they may wait for one to be placed).
  w().preparePicture();
  for (int i = 0; i < hem; ++i) {
    Vec3 mid = (cape->node(i) + cape->node(i + 1)) * 0.5f;
    EXPECT_LT(glm::distance(cape->object().children()[size_t(i)]->transform().position(), mid), 1e-4f) << "piece " << i;
  }
}

// Blows pitch and twist the back joint the cape hangs from: the cloth must still hang
// behind and below the shoulders, never stand up over the head.
TEST_F(LookTest, TheCapeNeverRisesOverTheShouldersThroughPunchesKicksAndTurns) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1.5);
  auto* cape = w().findComponent<game::look::Cape>();
  auto* hero = obj("Hero").getComponent<game::hero::BasicBehaviour>();
  ASSERT_TRUE(cape && hero);
  float worst = -1;
  for (int blow = 0; blow < 8; ++blow) {
    if (blow % 2) hero->onkickbtn();
    else hero->onpunchbtn();
    modules->scenarioHooks().axis(w(), "Mouse X", blow % 4 < 2 ? 1.f : -1.f);
    for (int f = 0; f < 50; ++f) {
      w().frame(0.02f);
      const float top = cape->transform().position().y;
      for (int i = 1; i <= cape->segmentCount(); ++i) worst = std::max(worst, cape->node(i).y - top);
    }
  }
  EXPECT_LE(worst, 1e-4f) << "the highest the cloth rose over the shoulders";
}

// Quick camera turns swing the hero round with the view in a few frames: the cloth
// follows as one piece, it does not fold into a zigzag or whip about.
TEST_F(LookTest, TheCapeFollowsQuickTurnsWithoutFlailing) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1.5);
  auto* cape = w().findComponent<game::look::Cape>();
  ASSERT_TRUE(cape);
  const int hem = cape->segmentCount();
  float worstFold = 0, worstSpeed = 0;
  std::array<Vec3, game::look::Cape::kMaxSegments + 1> last{};
  auto measure = [&](bool speed) {
    const Vec3 top = cape->transform().position();
    for (int i = 1; i < hem; ++i) {
      const Vec3 a = glm::normalize(cape->node(i) - cape->node(i - 1));
      const Vec3 b = glm::normalize(cape->node(i + 1) - cape->node(i));
      worstFold = std::max(worstFold, std::acos(std::clamp(glm::dot(a, b), -1.f, 1.f)) * 57.29578f);
    }
    for (int i = 1; i <= hem; ++i) {
      const Vec3 rel = cape->node(i) - top;
      if (speed) worstSpeed = std::max(worstSpeed, glm::length(rel - last[size_t(i)]) / w().time().deltaTime());
      last[size_t(i)] = rel;
    }
  };
  // At 60 frames a second and at a loaded window's 20.
  for (float dt : {1.f / 60, 1.f / 20}) {
    measure(false);
    for (int turn = 0; turn < 6; ++turn) {
      // A flick of the view: full input for 0.2 s, one way then the other, then a rest.
      modules->scenarioHooks().axis(w(), "Mouse X", turn % 2 ? -1.f : 1.f);
      for (float t = 0; t < 0.2f; t += dt) {
        w().frame(dt);
        measure(true);
      }
      modules->scenarioHooks().axis(w(), "Mouse X", 0);
      for (float t = 0; t < 0.5f; t += dt) {
        w().frame(dt);
        measure(true);
      }
    }
  }
  EXPECT_LT(worstFold, 60.f) << "degrees between neighbouring pieces";
  EXPECT_LT(worstSpeed, 7.f) << "metres a second a piece moves about the shoulders";
}

TEST_F(LookTest, TheScreenReddensAtLowLifeAndCoolsInSlowMotion) {
  engine::World& world = w();
  auto* fx = world.createObject("Fx")->addComponent<game::look::ScreenEffects>();
  auto* d2 = world.service<engine::Draw2D>();
  ASSERT_TRUE(d2);
  auto queuedAfterAFrame = [&] {
    world.frame(1.f / 60);
    return d2->queuedVertices();
  };
  const size_t calm = queuedAfterAFrame();
  fx->SetLife(0.1f);
  EXPECT_GT(queuedAfterAFrame(), calm) << "a vignette at low life";
  fx->SetLife(0.9f);
  world.frame(1.f / 60);
  world.frame(1.f / 60);
  for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
  EXPECT_EQ(queuedAfterAFrame(), calm) << "healthy again: nothing";
  world.time().setTimeScale(0.3f);
  EXPECT_GT(queuedAfterAFrame(), calm) << "a tint while slowed";
  world.time().setTimeScale(0);
  EXPECT_EQ(queuedAfterAFrame(), calm) << "stopped time (a panel) is not slow motion";
}

TEST_F(LookTest, AGiantsFootfallShakesTheCameraNearby) {
  engine::World& world = w();
  engine::GameObject* camObj = world.createObject("Cam");
  camObj->transform().setPosition({0, 2, -6});
  camObj->addComponent<engine::Camera>();
  auto* shake = camObj->addComponent<game::look::CameraShake>();
  engine::GameObject* giant = world.createObject("Giant");
  auto* figure = giant->addComponent<engine::anim::Figure>();
  figure->avatar = engine::AssetLibrary::global().get<engine::anim::Avatar>("bigbrute");
  giant->addComponent<game::look::Footfalls>();
  world.frame(1.f / 60);
  ASSERT_TRUE(figure->built());
  engine::Transform* foot = figure->joint(engine::anim::Joint::FootR);
  const Vec3 down = foot->localPosition();
  for (int i = 0; i < 5; ++i) world.frame(1.f / 60);
  EXPECT_EQ(shake->trauma(), 0.f) << "standing still shakes nothing";
  foot->setLocalPosition(down + Vec3(0, 0.4f, 0));
  world.frame(1.f / 60);
  EXPECT_EQ(shake->trauma(), 0.f) << "a lifted foot neither";
  foot->setLocalPosition(down);
  world.frame(1.f / 60);
  EXPECT_GT(shake->trauma(), 0.1f) << "the foot coming down does";
}

TEST_F(LookTest, TheGuideArrowPointsLevelTheWayAndShowsItsFaceToTheCamera) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::Transform& arrow = obj("GuideArrow/Arrow").transform();
  engine::Transform& hero = obj("Hero").transform();
  hero.setPositionAndRotation({0, 0.9f, 0}, engine::quatIdentity());  // open yard all round
  frames(2);
  engine::GameObject* target = w().createObject("Target");
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  auto flat = [](Vec3 v) { return glm::normalize(Vec3(v.x, 0, v.z)); };
  const struct {
    const char* where;
    Vec3 way;  // in the camera's frame: x right, z ahead
    float near;
  } cases[] = {{"ahead", {0, 0, 1}, 20}, {"to the right", {1, 0, 0}, 20}, {"ahead left", {-1, 0, 1}, 20},
               {"near, to the left", {-1, 0, 0.3f}, 4}, {"near, behind right", {1, 0, -1}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    engine::Transform& view = obj("Main Camera").transform();
    const Vec3 way = glm::normalize(flat(view.right()) * c.way.x + flat(view.forward()) * c.way.z);
    target->transform().setPosition(hero.position() + way * c.near + Vec3(0, -0.85f, 0));
    frames(2);
    w().preparePicture();  // as a picture shows it
    EXPECT_LT(std::abs(arrow.forward().y), 0.6f) << "its nose dips or lifts a little at most";
    EXPECT_GT(glm::dot(flat(arrow.forward()), way), 0.99f) << "along the ground to the target";
    const Vec3 toCamera = glm::normalize(obj("Main Camera").transform().position() - arrow.position());
    const float across = std::abs(glm::normalize(c.way).x);
    if (across > 0.9f) {
      EXPECT_GT(glm::dot(arrow.up(), toCamera), 0.6f) << "its flat top faces the camera, not its edge";
    }
    if (across < 0.1f) {
      EXPECT_GT(arrow.up().y, 0.8f) << "lying, not an upright bar";
    }
    EXPECT_GT(arrow.up().y, 0.f) << "never upside down";
  }
}

// However the player pitches the view (the camera rises behind a downward look until it
// is at the arrow's height) the arrow for a way ahead or back shows its face, not its
// edge; a well-placed camera sees it level.
TEST_F(LookTest, TheGuideArrowShowsItsFaceFromACameraAtItsHeight) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::Transform& arrow = obj("GuideArrow/Arrow").transform();
  engine::Transform& hero = obj("Hero").transform();
  hero.setPositionAndRotation({0, 0.9f, 0}, engine::quatIdentity());
  auto* cam = w().findComponent<game::hero::ThirdPersonOrbitCam>();
  ASSERT_NE(cam, nullptr);
  engine::GameObject* target = w().createObject("Target");
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  engine::Transform& view = obj("Main Camera").transform();
  auto flat = [](Vec3 v) { return glm::normalize(Vec3(v.x, 0, v.z)); };
  bool sawLevelHeight = false;
  for (float ahead : {1.f, -1.f}) {
    for (float pitch = -60; pitch <= 30; pitch += 5) {
      SCOPED_TRACE(testing::Message() << (ahead > 0 ? "ahead" : "back") << ", pitch " << pitch);
      cam->angleV = pitch;
      frames(3);
      target->transform().setPosition(hero.position() + flat(view.forward()) * (20 * ahead));
      frames(2);
      w().preparePicture();
      const Vec3 toCamera = glm::normalize(view.position() - arrow.position());
      sawLevelHeight |= std::abs(toCamera.y) < 0.05f;
      EXPECT_GT(std::abs(glm::dot(arrow.up(), toCamera)), 0.4f) << "its face, not its edge";
      EXPECT_GT(glm::dot(flat(arrow.forward()), flat(target->transform().position() - hero.position())), 0.99f);
      EXPECT_LT(std::abs(arrow.forward().y), 0.6f) << "a little tilt, never a steep one";
      if (std::abs(toCamera.y) > 0.55f) {
        EXPECT_NEAR(arrow.forward().y, 0, 0.01f) << "seen well: level";
      }
    }
  }
  EXPECT_TRUE(sawLevelHeight) << "some pitch puts the camera at the arrow's height";
}

// A wall hard behind the hero pulls the camera in under the arrow: it is not drawn
// there (it filled the top of the screen), and is again once the camera is back out.
TEST_F(LookTest, TheGuideArrowIsNotDrawnRightInFrontOfTheCamera) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::Transform& hero = obj("Hero").transform();
  hero.setPositionAndRotation({0, 0.9f, 0}, engine::quatIdentity());
  engine::GameObject* target = w().createObject("Target");
  target->transform().setPosition({0, 0, 30});
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  auto* drawn = obj("GuideArrow/Arrow").getComponent<engine::MeshRenderer>();
  seconds(0.5);
  w().preparePicture();
  ASSERT_TRUE(drawn->enabled());
  engine::Transform& view = obj("Main Camera").transform();
  Vec3 back = view.position() - hero.position();
  back.y = 0;
  back = glm::normalize(back);
  engine::GameObject* wall = w().createObject("Wall");
  wall->transform().setPositionAndRotation(hero.position() + back * 0.9f + Vec3(0, 2, 0),
                                           engine::quatLookRotation(back));
  wall->addComponent<engine::BoxCollider>()->setSize({8, 6, 0.3f});
  seconds(0.5);
  w().preparePicture();
  ASSERT_LT(glm::distance(view.position(), obj("GuideArrow/Arrow").transform().position()), 1.6f) << "pulled in under it";
  EXPECT_FALSE(drawn->enabled());
  wall->setActive(false);
  seconds(0.5);
  w().preparePicture();
  EXPECT_TRUE(drawn->enabled());
}

// Mission 12: from the armory door on the office's west side to the sally port in the
// east wall the straight line runs through the office; the arrow leads round its north
// side, and points at the port once the corner is passed.
TEST_F(LookTest, TheGuideArrowLeadsRoundABuildingNotThroughIt) {
  play(11);
  gm().StartTheGamePlay();
  seconds(1);
  engine::GameObject& hero = obj("Hero");
  engine::GameObject& port = obj("Mission12/SallyPort");
  port.setActive(true);
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(&port);
  auto* hover = obj("GuideArrow").getComponent<game::look::HoverOver>();
  auto flatTo = [&](Vec3 to) {
    Vec3 d = to - hero.transform().position();
    return glm::normalize(Vec3(d.x, 0, d.z));
  };
  hero.transform().setPosition({18.2f, 0.9f, -22});
  seconds(0.5);
  w().preparePicture();
  const Vec3 straight = flatTo(port.transform().position());
  const Vec3 way = hover->way();
  EXPECT_LT(glm::dot(way, straight), 0.9f) << "not straight through the office";
  EXPECT_GT(way.z, straight.z + 0.1f) << "round the office's north side";
  // Looking back, away from the port: the edge arrow points the way round too, on the
  // side the path leaves by, not straight at the port through the office.
  auto* cam = w().findComponent<game::hero::ThirdPersonOrbitCam>();
  ASSERT_NE(cam, nullptr);
  cam->TurnTo(std::atan2(way.x, way.z) * 57.29578f + 180 + 25);
  seconds(0.5);
  auto* edge = w().findComponent<game::look::TargetIndicator>();
  ASSERT_TRUE(edge->showing());
  engine::Camera* view = engine::Camera::current(w());
  auto side = [&](Vec3 at) {
    const Vec3 p = view->worldToScreen(at);
    const float dx = p.x - view->screenSize().x / 2;
    return (p.z > 0 ? dx : -dx) > 0 ? 1 : -1;
  };
  const Vec3 from = hero.transform().position();
  const float far = glm::length(port.transform().position() - from);
  const int waySide = side(from + hover->way() * far), straightSide = side(port.transform().position());
  ASSERT_NE(waySide, straightSide) << "a view where the two part";
  EXPECT_EQ(edge->shownAt().x > view->screenSize().x / 2 ? 1 : -1, waySide);

  hero.transform().setPosition({30, 0.9f, -12});
  seconds(0.5);
  w().preparePicture();
  EXPECT_GT(glm::dot(hover->way(), flatTo(port.transform().position())), 0.99f) << "past the corner: at the port";
}

// Mission 12: the hero pressed against the office's north face, just short of its
// north-west corner, with the armory ring round that corner on the west side. The arrow
// leads out past the corner, not straight at the ring through the office (the corners
// within a metre were all skipped, the last one, the ring, taken).
TEST_F(LookTest, TheGuideArrowLeadsRoundTheCornerAHeroStandsBy) {
  play(11);
  gm().StartTheGamePlay();
  seconds(1);
  engine::GameObject& hero = obj("Hero");
  engine::GameObject& armory = obj("Mission12/Armory");
  armory.setActive(true);
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(&armory);
  auto* hover = obj("GuideArrow").getComponent<game::look::HoverOver>();
  for (float x : {20.4f, 21.5f}) {
    SCOPED_TRACE(x);
    hero.transform().setPosition({x, 0.9f, -16.66f});  // the north face is z = -17
    seconds(0.4);
    w().preparePicture();
    EXPECT_LT(hover->way().x, -0.5f) << "west, toward the corner";
    EXPECT_GT(hover->way().z, -0.1f) << "not south into the office";
  }
}

TEST_F(LookTest, TheGuideArrowHoversJustOverTheHeroesHeadSmallOrGiant) {
  engine::Prefs::setInt("SelectedHorse", 0);
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::Transform& arrow = obj("GuideArrow").transform();
  auto topOf = [&](const char* body) {
    engine::GameObject& b = obj(body);
    return b.transform().position().y + b.getComponent<engine::anim::Figure>()->avatar->height();
  };
  const float over = obj("GuideArrow").getComponent<game::look::HoverOver>()->height;
  const float small = topOf("Hero/simplebody");
  w().preparePicture();
  EXPECT_NEAR(arrow.position().y - small, over, 0.1f);
  w().findComponent<game::hero::VuraTransformManager>()->playertransformbig();
  seconds(2.2);
  ASSERT_TRUE(obj("Hero/bigbrute").activeInHierarchy());
  frames(1);
  w().preparePicture();
  const float giant = topOf("Hero/bigbrute");
  EXPECT_GT(giant, small + 0.6f);
  EXPECT_NEAR(arrow.position().y - giant, over, 0.1f) << "over the giant's head, not in it";
}

// Wherever an unseen target lies (to a side, behind, low in a yard below), the edge
// arrow and its distance keep off every shown button (RUN, SPRINT, the stick, the
// action buttons, pause) and off the gauges.
TEST_F(LookTest, AnUnseenTargetsEdgeArrowKeepsClearOfTheButtonsAndGauges) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::Transform& hero = obj("Hero").transform();
  engine::GameObject* target = w().createObject("Target");
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  auto* edge = w().findComponent<game::look::TargetIndicator>();
  const engine::Vec2 screen = engine::Camera::current(w())->screenSize();
  std::vector<engine::GameObject*> keepOff;
  auto collect = [&](auto& self, engine::GameObject& o) -> void {
    if (!o.activeInHierarchy()) return;
    if (o.getComponent<engine::ui::Button>() && o.getComponent<engine::ui::UIRect>()) keepOff.push_back(&o);
    for (engine::GameObject* c : o.children()) self(self, *c);
  };
  for (engine::GameObject* r : w().sceneRoots()) collect(collect, *r);
  for (const char* gauge : {"HeroControls/Gauges", "Canvas/HUD/EnemyCount"})
    if (engine::GameObject* g = w().find(gauge); g && g->getComponent<engine::ui::UIRect>()) keepOff.push_back(g);
  ASSERT_GT(keepOff.size(), 6u);
  const struct {
    const char* where;
    float right, ahead;
  } cases[] = {{"left", -1, 0}, {"right", 1, 0}, {"behind left", -0.5f, -1}, {"behind right", 0.5f, -1},
               {"behind", 0.05f, -1}, {"ahead right, low", 0.9f, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    target->transform().setPosition(hero.position() + (hero.right() * c.right + hero.forward() * c.ahead) * 30.f +
                                    Vec3(0, -12, 0));
    frames(3);
    ASSERT_TRUE(edge->showing());
    for (engine::GameObject* shown : {&obj("Canvas/HUD/TargetEdge"), &obj("Canvas/HUD/TargetDistance")}) {
      ASSERT_NE(shown->getComponent<engine::ui::UIRect>(), nullptr);
      const engine::ui::Rect mine = shown->getComponent<engine::ui::UIRect>()->screenBounds();
      ASSERT_GT(mine.area(), 0.f);
      EXPECT_TRUE(mine.min.x >= 0 && mine.min.y >= 0 && mine.max.x <= screen.x && mine.max.y <= screen.y)
          << shown->name() << " on the screen";
      for (engine::GameObject* other : keepOff) {
        const engine::ui::Rect theirs = other->getComponent<engine::ui::UIRect>()->screenBounds();
        if (theirs.area() > 0.25f * screen.x * screen.y) continue;  // a full-screen catcher
        EXPECT_TRUE(mine.intersect(theirs).empty()) << shown->name() << " over " << other->path();
      }
    }
  }
}

// Through a film's camera the player's markers are not his: the edge arrow waits.
TEST_F(LookTest, TheEdgeArrowHidesWhileAnotherCameraShows) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::GameObject* target = w().createObject("Target");
  target->transform().setPosition(obj("Hero").transform().position() - obj("Hero").transform().forward() * 30.f);
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  auto* edge = w().findComponent<game::look::TargetIndicator>();
  frames(2);
  ASSERT_TRUE(edge->showing());
  engine::GameObject* film = w().createObject("FilmCamera");
  film->transform().setPosition({0, 30, 0});
  film->addComponent<engine::Camera>()->depth = obj("Main Camera").getComponent<engine::Camera>()->depth + 5;
  frames(2);
  EXPECT_FALSE(edge->showing());
  film->setActive(false);
  frames(2);
  EXPECT_TRUE(edge->showing());
}

// A guard in view reads nearer on the screen than he is: at 6-7 m players took a
// sentry for arm's length and punched the air. In view, his metres show beside him until
// he is within the fists' glide.
TEST_F(LookTest, AGuardInViewShowsHowFarOffHeIs) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  engine::GameObject& hero = obj("Hero");
  engine::GameObject* target = w().createObject("Target");
  obj("GuideArrow").getComponent<game::TargetPod>()->setarowtarget(target);
  auto* edge = w().findComponent<game::look::TargetIndicator>();
  engine::ui::Text* label = edge->distance.get();
  ASSERT_NE(label, nullptr);
  engine::Camera* view = engine::Camera::current(w());
  struct Case {
    float ahead;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{6.7f, true, "7 m"}, {2.f, false, ""}, {4.2f, true, "4 m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    target->transform().setPosition(hero.transform().position() + hero.transform().forward() * c.ahead);
    frames(2);
    const Vec3 s = view->worldToScreen(target->transform().position());
    ASSERT_TRUE(s.z > 0 && s.x > 0 && s.x < view->screenSize().x) << "in view";
    EXPECT_FALSE(edge->showing()) << "no edge arrow for a target in view";
    EXPECT_EQ(label->object().activeInHierarchy(), c.shown);
    if (c.shown) {
      EXPECT_EQ(label->text, c.text);
    }
  }
}

TEST_F(LookTest, ABlastNearbyShakesTheViewHardAndRaisesDust) {
  play(8);
  gm().StartTheGamePlay();
  seconds(1);
  auto* shake = obj("Main Camera").getComponent<game::look::CameraShake>();
  auto* dust = obj("Effects/Dust").getComponent<engine::ParticleSystem>();
  ASSERT_TRUE(shake && dust);
  const float calm = shake->trauma();
  engine::Transform& hero = obj("Hero").transform();
  auto barrel = w().loadPrefab("World_ExplosionProp");
  ASSERT_TRUE(barrel);
  w().instantiate(*barrel, hero.position() + hero.forward() * 6.f, engine::quatIdentity());
  seconds(0.15);
  EXPECT_GT(shake->trauma(), calm + 0.4f) << "harder than a blow";
  EXPECT_GT(dust->aliveCount(), 10);
}

TEST_F(LookTest, TheMissionsTaskStaysWhileTimeStandsStillThenGivesWayUntilTheNextOne) {
  play(8);
  auto& label = *obj("Canvas/HUD/MissionText").getComponent<engine::ui::Text>();
  ASSERT_FALSE(label.text.empty()) << "the mission set its task";
  const float outline = label.outlineColor.a;
  frames(600);  // the opening panel: time stands still
  EXPECT_EQ(label.color.a, 1.f) << "still up behind the panel";
  gm().StartTheGamePlay();
  seconds(5);
  EXPECT_EQ(label.color.a, 1.f) << "the player is still taking it in";
  seconds(3);
  EXPECT_EQ(label.color.a, 0.f) << "gone once the mission is under way";
  EXPECT_EQ(label.outlineColor.a, 0.f) << "outline and all";
  label.setText("Reach the gate.");
  frames(1);
  EXPECT_EQ(label.color.a, 1.f) << "a new task shows in full";
  EXPECT_EQ(label.outlineColor.a, outline);
}

}  // namespace
