// Physics on real Bullet: queries, contact and trigger events, forces, bodies made of
// child colliders, transform sync, the collision matrix and scene data.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// Writes every contact and trigger event it hears as "enter Floor", "tstay Zone", ...
class Probe : public Component {
  IH_COMPONENT(Probe)
 public:
  // In the order heard, so tests can look at the first and last event as well as count. There is
  // no entry for a contact that merely lasts, since only enter and exit are recorded for contacts.
  std::vector<std::string> events;
  std::vector<Contact> contacts;  // copies: the pointers inside are only looked at during the test
  Ref<Collider> watched;          // set from scene data in the scene test
  void onContactEnter(const Contact& c) override {
    events.push_back("enter " + c.collider->object().name());
    contacts.push_back(c);
  }
  void onContactExit(const Contact& c) override { events.push_back("exit " + c.collider->object().name()); }
  void onTriggerEnter(Collider& o) override { events.push_back("tenter " + o.object().name()); }
  void onTriggerStay(Collider& o) override { events.push_back("tstay " + o.object().name()); }
  void onTriggerExit(Collider& o) override { events.push_back("texit " + o.object().name()); }
  int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};
// Makes the field known by name, which is how scene text can set it.
void Probe::describe(TypeBuilder<Probe>& t) { t.field("watched", &Probe::watched); }

// Tests build objects with box() and ball(), step the world in frames of 0.02 s, and then read
// transforms, queries or the events a Probe recorded. One such frame is one physics step, which is
// what lets tests count steps and predict velocities exactly.
class PhysicsTest : public testing::Test {
 protected:
  // The registry is global, so this runs once for the suite. Probe is added as well because one
  // test creates it from scene text.
  static void SetUpTestSuite() {
    physics::registerTypes(TypeRegistry::global());
    TypeRegistry::global().add<Probe>();
  }
  void SetUp() override { Log::clear(); }

  PhysicsWorld& pw() { return phys->physics(); }
  // Gives the layer's index; a query mask needs it as a bit, 1u << layer(name).
  int layer(const char* name) { return Layers::global().indexOf(name); }

  // Without a Rigidbody the box is a static collider; tests add one to make it fall or be moved.
  // The position is the centre.
  GameObject* box(const char* name, Vec3 pos, Vec3 size, const char* layerName = "Default") {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->setLayer(layer(layerName));
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
  }
  // Always a body. Tests that measure drift or velocity turn gravity off so that nothing else
  // changes the motion.
  GameObject* ball(const char* name, Vec3 pos, float radius, bool gravity = true) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->addComponent<SphereCollider>()->setRadius(radius);
    o->addComponent<Rigidbody>()->useGravity = gravity;
    return o;
  }
  // The top lies at y = 0, so a one-metre crate at rest has its centre at 0.5.
  GameObject* floor() { return box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  void run(float seconds) {
    // The added 0.5 rounds to the nearest step. A quotient that comes out just under a whole
    // number, such as 4.9999, would otherwise lose a step.
    for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i) world.frame(0.02f);
  }

  World world;
  // Declared after world because it is built from it, and therefore destroyed before it.
  std::unique_ptr<physics::Installation> phys = physics::install(world);
};

// ---- queries ----

struct RayCase {
  // One row: how the nearer box is set up, what the ray is allowed to hit, and the name of the box
  // it must report.
  const char* what;
  const char* nearLayer;
  bool nearTrigger;
  uint32_t mask;
  TriggerHits triggers;
  const char* expected;
};

TEST_F(PhysicsTest, RayReportsTheNearestHitThatTheMaskAndTriggerRuleAllow) {
  const uint32_t onlyFar = 1u << 13;  // "Props"
  const RayCase cases[] = {
      {"nearest of two boxes", "Default", false, kDefaultRaycastMask, TriggerHits::Collide, "Near"},
      {"Ignore Raycast is skipped by the default mask", "Ignore Raycast", false, kDefaultRaycastMask, TriggerHits::Collide, "Far"},
      {"...but not by an explicit one", "Ignore Raycast", false, kAllLayers, TriggerHits::Collide, "Near"},
      {"a nearer trigger hides the wall", "Default", true, kDefaultRaycastMask, TriggerHits::Collide, "Near"},
      {"unless the query ignores triggers", "Default", true, kDefaultRaycastMask, TriggerHits::Ignore, "Far"},
      {"mask of the far layer only", "Default", false, onlyFar, TriggerHits::Collide, "Far"},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    // No frame runs before the query, so a collider must be visible to rays as soon as it is made
    // or changed.
    GameObject* nearBox = box("Near", {0, 0, 5}, {1, 1, 1}, c.nearLayer);
    nearBox->getComponent<BoxCollider>()->setTrigger(c.nearTrigger);
    GameObject* farBox = box("Far", {0, 0, 10}, {4, 4, 1}, "Props");
    RaycastHit hit;
    ASSERT_TRUE(pw().raycast({0, 0, 0}, {0, 0, 1}, 100, hit, c.mask, c.triggers));
    EXPECT_EQ(hit.collider->object().name(), c.expected);
    // Both boxes are 1 m deep, so the faces toward the ray are half a metre before the centres at
    // 5 and 10.
    float face = std::string(c.expected) == "Near" ? 4.5f : 9.5f;
    EXPECT_NEAR(hit.distance, face, 1e-4f);
    EXPECT_NEAR(hit.point.z, face, 1e-4f);
    // The normal points back toward the start of the ray.
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    // Removed at once, so the next row does not find the boxes of this one.
    world.destroyImmediate(nearBox);
    world.destroyImmediate(farBox);
  }
}

TEST_F(PhysicsTest, RayDistancesMatchEachShape) {
  struct Case {
    const char* what;
    float expected;  // < 0: no hit
  };
  // Each shape sits ahead of a ray along +z from the origin (or holds the origin).
  auto make = [&](int i) -> GameObject* {
    GameObject* o = world.createObject("Shape");
    switch (i) {
      // The surface is one radius before the centre: 5 - 1 = 4.
      case 0: o->transform().setPosition({0, 0, 5}); o->addComponent<SphereCollider>()->setRadius(1); break;
      // The straight part reaches 3 / 2 - 0.5 = 1 m to each side, so the 0.3 m offset still meets
      // the side and not a cap: 5 - 0.5 = 4.5.
      case 1: {  // capsule lying along x, so the ray meets its side
        o->transform().setPosition({0.3f, 0, 5});
        auto* c = o->addComponent<CapsuleCollider>();
        c->setRadius(0.5f);
        c->setHeight(3);
        c->setDirection(0);
        break;
      }
      // The centre of the upper cap is at y = -0.8 + (1 - 0.5) = -0.3. At the ray's height the cap
      // is sqrt(0.5² - 0.3²) = 0.4 deep, so the hit is at 5 - 0.4 = 4.6.
      case 2: {  // standing capsule below the ray, which meets its upper cap
        o->transform().setPosition({0, -0.8f, 5});
        auto* c = o->addComponent<CapsuleCollider>();
        c->setRadius(0.5f);
        c->setHeight(2);
        break;
      }
      // The edge sticks out by half the diagonal of a unit square, sqrt(0.5), so the hit is at
      // about 4.29.
      case 3:  // a unit box turned 45 degrees: the ray meets an edge
        o->transform().setPosition({0, 0, 5});
        o->transform().setEulerAngles({0, 45, 0});
        o->addComponent<BoxCollider>();
        break;
      // A depth of 1 scaled by 4 reaches 2 m to each side of the centre: 5 - 2 = 3.
      case 4: {  // a scaled box: the collider follows the scale
        o->transform().setPosition({0, 0, 5});
        o->transform().setLocalScale({1, 1, 4});
        o->addComponent<BoxCollider>();
        break;
      }
      // The offset moves the centre to z = 6, and half the size is 1, so the face is at 5.
      // Ignoring the offset would give 4.
      case 5: {  // a mesh wall (box primitive) with an offset centre
        o->transform().setPosition({0, 0, 5});
        auto* m = o->addComponent<MeshCollider>();
        m->setPrimitive(MeshCollider::Primitive::Box);
        m->setSize({2, 2, 2});
        m->setCenter({0, 0, 1});
        break;
      }
      case 6:  // the origin inside a box: not hit
        o->addComponent<BoxCollider>()->setSize({2, 2, 2});
        break;
    }
    return o;
  };
  // The order must match the case numbers in make().
  const Case cases[] = {{"sphere", 4}, {"lying capsule", 4.5f}, {"standing capsule cap", 4.6f},
                        {"turned box edge", 5 - std::sqrt(0.5f)}, {"scaled box", 3}, {"mesh box", 5}, {"origin inside", -1}};
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].what);
    GameObject* o = make(i);
    RaycastHit hit;
    bool got = pw().raycast({0, 0, 0}, {0, 0, 1}, 100, hit);
    if (cases[i].expected < 0) {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      EXPECT_NEAR(hit.distance, cases[i].expected, 1e-3f);
    }
    world.destroyImmediate(o);
  }
}

TEST_F(PhysicsTest, SphereOverlapFindsOnlyMaskedLayersInCreationOrder) {
  // B is made before A although it sorts after it and is just as far from the centre, so the
  // expected list can only come from the order of creation.
  box("B", {1, 0, 0}, {1, 1, 1}, "Body");
  box("Head", {0, 1, 0}, {1, 1, 1}, "Head");
  box("FarBody", {10, 0, 0}, {1, 1, 1}, "Body");
  box("A", {-1, 0, 0}, {1, 1, 1}, "Body");
  // A body on another layer, with a hit box child on "Body": only the child counts.
  GameObject* fighter = ball("Fighter", {0, 0, 1}, 0.4f, false);
  // The fighter's own ball lies within reach, so only its layer keeps it out of the result.
  fighter->setLayer(layer("Player"));
  GameObject* hitBox = world.createObject("HitBox", fighter);
  hitBox->setLayer(layer("Body"));
  hitBox->transform().setLocalPosition({0, 0, 0.5f});
  hitBox->addComponent<SphereCollider>()->setRadius(0.2f);

  std::vector<Collider*> out;
  pw().overlapSphere({0, 0, 0}, 1.6f, 1u << layer("Body"), out);
  std::vector<std::string> names;
  for (Collider* c : out) names.push_back(c->object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "HitBox"}));
  // The hit box is filtered by its own layer, yet it still belongs to the parent's body, which is
  // how a hit leads back to the fighter.
  EXPECT_EQ(out[2]->attachedRigidbody(), fighter->getComponent<Rigidbody>());
  // The nearest surfaces are 0.5 m away, so even with all layers nothing is found. The list still
  // held three entries, so the query must also empty it.
  pw().overlapSphere({0, 0, 0}, 0.3f, kAllLayers, out);
  EXPECT_TRUE(out.empty()) << "nothing within 0.3 m of the centre";
}

// ---- events ----

TEST_F(PhysicsTest, ABoxDroppedOnTheFloorEntersOnceAndExitsOnce) {
  GameObject* fl = floor();
  auto* floorProbe = fl->addComponent<Probe>();
  GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  crate->addComponent<Rigidbody>();
  auto* probe = crate->addComponent<Probe>();

  run(3);  // lands, settles, sleeps
  // Exactly one event after three seconds: neither settling nor falling asleep may break the
  // contact and make it enter again.
  EXPECT_EQ(probe->events, (std::vector<std::string>{"enter Floor"}));
  EXPECT_EQ(floorProbe->events, (std::vector<std::string>{"enter Crate"}));
  ASSERT_EQ(probe->contacts.size(), 1u);
  const Contact& c = probe->contacts[0];
  // The floor has no Rigidbody, so the contact has none to name.
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_NEAR(c.normal.y, 1, 1e-3f) << "from the floor toward the crate";
  EXPECT_NEAR(c.point.y, 0, 0.15f) << "the first touch comes with some penetration";
  // The velocity is that of the other side as seen from this one, hence upward. The crate's
  // underside falls 2.5 m, which gives about sqrt(2 * 9.81 * 2.5) = 7 m/s.
  EXPECT_GT(c.relativeVelocity.y, 5) << "the floor rushes up at the falling crate";
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  EXPECT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());

  // Written while the body sleeps: the move must reach the simulation, end the contact and wake
  // the crate.
  crate->transform().setPosition({0, 20, 0});  // teleport away
  run(0.5f);
  EXPECT_EQ(probe->count("exit Floor"), 1);
  EXPECT_EQ(floorProbe->count("exit Crate"), 1);
  EXPECT_EQ(probe->events.size(), 2u);
  EXPECT_LT(crate->transform().position().y, 20) << "woken by the teleport, falling again";
}

TEST_F(PhysicsTest, ABodyPassingThroughATriggerEntersStaysAndExits) {
  for (bool zoneEnabled : {true, false}) {
    SCOPED_TRACE(zoneEnabled ? "enabled trigger" : "disabled trigger");
    GameObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->getComponent<BoxCollider>()->setTrigger(true);
    // The second round repeats everything with the collider disabled, where neither side may hear
    // anything.
    zone->getComponent<BoxCollider>()->setEnabled(zoneEnabled);
    auto* zoneProbe = zone->addComponent<Probe>();
    GameObject* b = ball("Ball", {-3, 0, 0}, 0.25f, false);
    auto* ballProbe = b->addComponent<Probe>();
    b->getComponent<Rigidbody>()->setVelocity({5, 0, 0});
    run(1.5f);
    // -3 + 5 * 1.5 = 4.5, so the ball has lost no speed on its way through.
    EXPECT_NEAR(b->transform().position().x, 4.5f, 0.05f) << "a trigger does not push";
    if (zoneEnabled) {
      // Needed before front() and back(), which must not be called on an empty list.
      ASSERT_GE(zoneProbe->events.size(), 3u);
      EXPECT_EQ(zoneProbe->events.front(), "tenter Ball");
      EXPECT_EQ(zoneProbe->events.back(), "texit Ball");
      EXPECT_EQ(zoneProbe->count("tenter Ball"), 1);
      EXPECT_EQ(zoneProbe->count("texit Ball"), 1);
      // 2.5 m of overlap at 5 m/s is half a second: about 25 steps inside.
      EXPECT_NEAR(zoneProbe->count("tstay Ball"), 24, 3);
      // Both sides of the overlap are told, each with the other's collider.
      EXPECT_EQ(ballProbe->count("tenter Zone"), 1);
      EXPECT_EQ(ballProbe->count("texit Zone"), 1);
    } else {
      EXPECT_TRUE(zoneProbe->events.empty());
      EXPECT_TRUE(ballProbe->events.empty());
    }
    world.destroyImmediate(zone);
    world.destroyImmediate(b);
  }
}

// Static colliders sleep between edits; one that appears on, moves onto or moves off a
// resting body must still be noticed without waking the body.
TEST_F(PhysicsTest, ATriggerThatAppearsOrMovesOverASleepingBodyEntersAndExits) {
  floor();
  GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  run(3);
  ASSERT_TRUE(rb->isSleeping());
  for (bool appears : {true, false}) {
    SCOPED_TRACE(appears ? "made over the crate" : "moved over the crate");
    // The zone is either made around the crate or made 10 m away, out of reach, and moved over it
    // later.
    GameObject* zone = box("Zone", appears ? Vec3(0, 0.5f, 0) : Vec3(10, 0.5f, 0), {2, 2, 2});
    zone->getComponent<BoxCollider>()->setTrigger(true);
    auto* probe = zone->addComponent<Probe>();
    run(0.1f);
    if (!appears) {
      EXPECT_TRUE(probe->events.empty());
      zone->transform().setPosition({0, 0.5f, 0});
      run(0.1f);
    }
    EXPECT_EQ(probe->count("tenter Crate"), 1);
    run(0.5f);
    // Half a second is 25 steps, and stays must keep coming in them although neither object moves.
    EXPECT_GT(probe->count("tstay Crate"), 20) << "still inside while both rest";
    zone->transform().setPosition({10, 0.5f, 0});
    run(0.1f);
    EXPECT_EQ(probe->count("texit Crate"), 1);
    EXPECT_TRUE(rb->isSleeping()) << "a trigger does not wake what it finds";
    world.destroyImmediate(zone);
  }
}

// Overlaps nobody hears are not tracked; whoever starts listening inside a trigger
// hears it enter first.
TEST_F(PhysicsTest, AListenerAddedInsideATriggerHearsItEnterAtTheNextStep) {
  for (bool onZone : {true, false}) {
    SCOPED_TRACE(onZone ? "listener on the zone" : "listener on the ball");
    GameObject* zone = box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->getComponent<BoxCollider>()->setTrigger(true);
    GameObject* b = box("Crate", {0, 0, 0}, {1, 1, 1});
    b->addComponent<Rigidbody>()->useGravity = false;
    run(0.1f);
    // Nobody on either object listens yet, so the overlap is not even counted.
    EXPECT_EQ(pw().stats().triggerPairs, 0);
    // A listener on either side is enough for the pair to be tracked.
    auto* probe = (onZone ? zone : b)->addComponent<Probe>();
    world.frame(0.02f);
    EXPECT_EQ(pw().stats().triggerPairs, 1);
    ASSERT_FALSE(probe->events.empty());
    // The enter comes before any stay, although the overlap is older than the listener.
    EXPECT_EQ(probe->events.front(), onZone ? "tenter Crate" : "tenter Zone");
    run(0.1f);
    // Enter is sent once; the later steps must not repeat it.
    EXPECT_EQ(probe->count(onZone ? "tenter Crate" : "tenter Zone"), 1);
    world.destroyImmediate(zone);
    world.destroyImmediate(b);
  }
}

TEST_F(PhysicsTest, LeavingTheWorldInsideATriggerSendsExitAndComingBackEntersAgain) {
  GameObject* zone = box("Zone", {0, 0, 0}, {4, 4, 4});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  auto* zoneProbe = zone->addComponent<Probe>();
  GameObject* b = ball("Ball", {0, 0, 0}, 0.25f, false);
  run(0.1f);
  ASSERT_EQ(zoneProbe->count("tenter Ball"), 1);

  b->setActive(false);
  // No frame has run since setActive, so the exit is sent from within that call.
  EXPECT_EQ(zoneProbe->events.back(), "texit Ball") << "at once, not at the next step";
  run(0.1f);
  EXPECT_EQ(zoneProbe->count("texit Ball"), 1);
  EXPECT_EQ(zoneProbe->events.back(), "texit Ball") << "no stays while away";

  b->setActive(true);
  run(0.1f);
  EXPECT_EQ(zoneProbe->count("tenter Ball"), 2);

  // In contrast to setActive(false), the exit is only expected after the following frames have
  // run.
  world.destroy(b);
  run(0.1f);
  EXPECT_EQ(zoneProbe->count("texit Ball"), 2);
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyAndBothObjectsHearItsContacts) {
  floor();
  GameObject* root = world.createObject("Cart");
  root->transform().setPosition({0, 2, 0});
  auto* rootProbe = root->addComponent<Probe>();
  GameObject* left = world.createObject("Left", root);
  left->transform().setLocalPosition({-1, 0, 0});
  left->addComponent<BoxCollider>();
  auto* leftProbe = left->addComponent<Probe>();
  GameObject* right = world.createObject("Right", root);
  right->transform().setLocalPosition({1, 0, 0});
  right->addComponent<BoxCollider>();
  auto* rb = root->addComponent<Rigidbody>();  // added last: claims the colliders below

  // True before any step: adding the body to the parent gathers the colliders of its children at
  // once.
  EXPECT_EQ(left->getComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_EQ(rb->colliders().size(), 2u);
  run(2);
  // The children follow the root's body, so a child's own transform shows where its box came to
  // rest.
  EXPECT_NEAR(left->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(right->transform().position().x - left->transform().position().x, 2, 1e-3f) << "rigid";
  EXPECT_EQ(leftProbe->count("enter Floor"), 1);
  EXPECT_EQ(rootProbe->count("enter Floor"), 2) << "once for each child that touches";
  ASSERT_FALSE(leftProbe->contacts.empty());
  // The contact names the child that touched, which is how the root could tell its two equal
  // events apart.
  EXPECT_EQ(leftProbe->contacts[0].thisCollider, left->getComponent<Collider>());

  // A child collider switched off leaves the body; the rest stays.
  Vec3 rightAt = right->transform().position();
  // Disabling takes effect inside the call: the exit has been sent and the collider list is
  // shorter before any frame runs.
  right->getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(rootProbe->count("exit Floor"), 1);
  EXPECT_EQ(rb->colliders().size(), 1u);
  RaycastHit hit;
  ASSERT_TRUE(pw().raycast(rightAt + Vec3(0, 3, 0), {0, -1, 0}, 10, hit));
  // The ray goes down where the right box was and reaches the floor, so the shape has gone from
  // queries as well.
  EXPECT_EQ(hit.collider->object().name(), "Floor");
  ASSERT_TRUE(pw().raycast(left->transform().position() + Vec3(0, 3, 0), {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider->object().name(), "Left");
}

// ---- bodies ----

TEST_F(PhysicsTest, AnUpwardImpulseOfTenTimesTheMassLiftsAOneKiloBodyAboutFiveMetres) {
  GameObject* b = ball("Ball", {0, 0, 0}, 0.25f);
  auto* rb = b->getComponent<Rigidbody>();
  rb->mass = 1;
  // An impulse changes velocity by impulse / mass: 10 / 1 = 10 m/s upward.
  rb->addForce({0, rb->mass * 10, 0}, ForceMode::Impulse);
  float top = 0;
  // The top is reached after 10 / 9.81, about one second, so two seconds cover the rise and part
  // of the fall.
  for (int i = 0; i < 100; ++i) {
    world.frame(0.02f);
    top = std::max(top, b->transform().position().y);
  }
  // 100 / 19.62 is about 5.1 m. The tolerance allows for the height being sampled in steps of 0.02
  // s.
  EXPECT_NEAR(top, 100 / (2 * 9.81f), 0.15f);  // v²/2g
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByTheirOwnRules) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // velocity after one step of 0.02 s, gravity off, push of 10
  };
  // With mass 2, the two modes that respect mass give half of what the others would: 10 * 0.02 / 2
  // = 0.1 and 10 / 2 = 5, against 10 * 0.02 = 0.2 and the full 10.
  const Case cases[] = {{ForceMode::Force, 2, 10 * 0.02f / 2}, {ForceMode::Acceleration, 2, 10 * 0.02f},
                        {ForceMode::Impulse, 2, 10 / 2.f}, {ForceMode::VelocityChange, 2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    GameObject* b = ball("Ball", {0, 0, 0}, 0.25f, false);
    auto* rb = b->getComponent<Rigidbody>();
    // Written straight to the field, so the body has to pick the new mass up before the push is
    // applied.
    rb->mass = c.mass;
    rb->addForce({10, 0, 0}, c.mode);
    world.frame(0.02f);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f);
    world.destroyImmediate(b);
  }
}

TEST_F(PhysicsTest, DragSlowsABodyWithoutEverStoppingItDead) {
  struct Case {
    float drag;
    // Small drags take about drag * 0.02 of the speed: drag 1 keeps about 0.98. The loss then
    // levels off: for drag 40 plain subtraction would leave 0.2, yet 0.70 to 0.76 is expected.
    float minKept, maxKept;  // share of the speed left after one step of 0.02 s
  } cases[] = {{0, 0.999f, 1.001f}, {1, 0.975f, 0.985f}, {10, 0.80f, 0.84f}, {40, 0.70f, 0.76f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drag);
    GameObject* b = ball("Ball", {0, 0, 0}, 0.25f, false);
    auto* rb = b->getComponent<Rigidbody>();
    rb->drag = c.drag;
    rb->addForce({10, 0, 0}, ForceMode::VelocityChange);
    world.frame(0.02f);
    float first = rb->velocity().x;
    world.frame(0.02f);
    // The ratio of two successive speeds, so it does not matter how much drag already took in the
    // step that applied the push.
    float kept = rb->velocity().x / first;
    EXPECT_GT(kept, c.minKept);
    EXPECT_LT(kept, c.maxKept);
    world.destroyImmediate(b);
  }
}

TEST_F(PhysicsTest, TransformsAndBodiesStayInStepBothWays) {
  // A kinematic body follows its transform and is found there.
  GameObject* k = box("Door", {0, 0, 5}, {2, 2, 0.2f});
  auto* krb = k->addComponent<Rigidbody>();
  krb->isKinematic = true;
  world.frame(0.02f);
  k->transform().setPosition({10, 0, 5});
  world.frame(0.02f);
  RaycastHit hit;
  // The ray passes through the old place, which must be empty once the transform has moved.
  EXPECT_FALSE(pw().raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  ASSERT_TRUE(pw().raycast({10, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->object().name(), "Door");

  // A kinematic door swept into a resting crate pushes it; the crate does not push back.
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate->addComponent<Rigidbody>();
  run(0.5f);
  // A jump to the far side of the crate. The sweep starts here because movePosition would drag the
  // door through everything on its way.
  k->transform().setPosition({0, 1, -2});
  for (int i = 0; i < 50; ++i) {
    // 0.05 m per step is 2.5 m/s. The last target is -2 + 0.05 * 49 = 0.45, the position checked
    // below.
    krb->movePosition({0, 1, -2 + 0.05f * float(i)});
    world.frame(0.02f);
  }
  EXPECT_NEAR(k->transform().position().z, 0.45f, 1e-3f) << "movePosition moves the transform";
  // The door's front ends at 0.45 + 0.1 = 0.55, so a crate reaching 0.5 m back has its centre at
  // about 1.05. Unpushed it would still be at 0.
  EXPECT_GT(crate->transform().position().z, 0.8f) << "pushed ahead of the door";

  // A static collider moved by its transform is found at its new place.
  GameObject* post = box("Post", {0, 0, -20}, {1, 4, 1});
  // One frame at the old place first, so the move is an edit of a collider that is already live.
  world.frame(0.02f);
  post->transform().setPosition({-5, 0, -20});
  world.frame(0.02f);
  ASSERT_TRUE(pw().raycast({-5, 0, 0}, {0, 0, -1}, 100, hit));
  EXPECT_EQ(hit.collider->object().name(), "Post");

  // Switching a resting kinematic prop to dynamic lets a force act at once.
  GameObject* prop = box("Prop", {5, 0.5f, 0}, {1, 1, 1});
  auto* prb = prop->addComponent<Rigidbody>();
  prb->isKinematic = true;
  run(0.2f);
  prb->isKinematic = false;
  // A force of 500 over one step of 0.02 s is an impulse of 10. It is given with no frame in
  // between, so the switch to dynamic must not discard it.
  prb->addForce({0, 0, 500}, ForceMode::Force);
  world.frame(0.02f);
  EXPECT_GT(prb->velocity().z, 5);
}

// Kinematic bodies that stand still sleep, and let what rests on them sleep; moving
// one wakes both.
// A trigger on a child of a moving body (a fist on a thrown guard, on a walking hero)
// is where its transform says after every step, for queries made before the next one.
TEST_F(PhysicsTest, ATriggerRidingAMovingBodyIsFoundWhereItsTransformSays) {
  floor();
  for (bool kinematic : {false, true}) {
    SCOPED_TRACE(kinematic ? "kinematic, moved by movePosition" : "dynamic, tumbling");
    GameObject* body = box("Body", {0, 3, 0}, {1, 1, 1});
    auto* rb = body->addComponent<Rigidbody>();
    rb->isKinematic = kinematic;
    GameObject* fist = world.createObject("Fist");
    fist->setParent(body);
    // A layer of its own, so that the ray's mask skips the body it rides on and the floor.
    fist->setLayer(layer("Props"));
    // Off the centre, so turning the body also swings the fist; a trigger that followed only the
    // position would be missed.
    fist->transform().setLocalPosition({1.2f, 0.3f, 0});
    auto* trigger = fist->addComponent<SphereCollider>();
    trigger->setRadius(0.2f);
    trigger->setTrigger(true);
    world.frame(0.02f);
    rb->setVelocity({2, 0, 1});
    rb->setAngularVelocity({1, 4, 2});
    for (int i = 0; i < 60; ++i) {
      if (kinematic) {
        // A kinematic body is steered by targets instead: 0.05 m and 0.1 radian further each
        // frame, about a slanted axis.
        rb->movePosition({0.05f * float(i), 3, 0});
        rb->moveRotation(glm::angleAxis(0.1f * float(i), glm::normalize(Vec3(1, 2, 0))));
      }
      world.frame(0.02f);
      Vec3 at = fist->transform().position();
      RaycastHit hit;
      // The query follows straight after the frame, with the transform as the measure. A trigger
      // one step behind would be hit at another distance or not at all.
      ASSERT_TRUE(pw().raycast(at + Vec3(0, 0, -3), {0, 0, 1}, 6, hit, 1u << layer("Props"))) << "frame " << i;
      ASSERT_EQ(&hit.collider->object(), fist) << "frame " << i;
      // The ray starts 3 m before the centre and the radius is 0.2, so a centred sphere is hit at
      // 2.8.
      EXPECT_NEAR(hit.distance, 3 - 0.2f, 1e-3f) << "frame " << i;
    }
    // Guards against passing with a body that stood still, where a lagging trigger would go
    // unnoticed.
    EXPECT_GT(glm::length(body->transform().position() - Vec3(0, 3, 0)), 1) << "it moved";
    world.destroyImmediate(body);
  }
}

TEST_F(PhysicsTest, AKinematicLiftAsleepUnderACrateWakesAndCarriesItWhenMoved) {
  for (bool byMovePosition : {false, true}) {
    SCOPED_TRACE(byMovePosition ? "movePosition" : "transform");
    // The top is at y = 0, and the crate is dropped on it from half a metre.
    GameObject* lift = box("Lift", {0, -0.5f, 0}, {4, 1, 4});
    auto* lrb = lift->addComponent<Rigidbody>();
    lrb->isKinematic = true;
    GameObject* crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    auto* crb = crate->addComponent<Rigidbody>();
    run(5);  // the lift rests two seconds, then the crate two more
    // The point of the test: the crate has to be asleep before the lift starts, or nothing would
    // need waking.
    ASSERT_TRUE(crb->isSleeping());
    for (int i = 1; i <= 50; ++i) {
      // 0.02 m per step is 1 m/s, so fifty steps raise the centre from -0.5 to 0.5.
      Vec3 to(0, -0.5f + 0.02f * float(i), 0);
      if (byMovePosition) lrb->movePosition(to);
      else lift->transform().setPosition(to);
      world.frame(0.02f);
    }
    EXPECT_NEAR(lift->transform().position().y, 0.5f, 1e-3f);
    // The lift's top is now at y = 1, and half the crate's height is added: 1.5.
    EXPECT_NEAR(crate->transform().position().y, 1.5f, 0.05f) << "carried up a metre";
    world.destroyImmediate(lift);
    world.destroyImmediate(crate);
  }
}

// A kinematic body starts awake: made overlapping a sleeping crate, it pushes it out.
TEST_F(PhysicsTest, AKinematicSlabMadeInsideASleepingCratePushesItOut) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto* crb = crate->addComponent<Rigidbody>();
  run(3);
  ASSERT_TRUE(crb->isSleeping());
  // The slab begins at x = 0.3 and the crate ends at x = 0.5, so they overlap by 0.2 m.
  GameObject* slab = box("Slab", {0.8f, 0.5f, 0}, {1, 1, 1});
  slab->addComponent<Rigidbody>()->isKinematic = true;
  run(1);
  // Getting fully clear needs x = -0.2; the limit allows for the small overlap a solver leaves.
  EXPECT_LT(crate->transform().position().x, -0.15f) << "pushed clear of the slab";
}

// ---- layers and scene data ----

TEST_F(PhysicsTest, TheCollisionMatrixFileSkipsBadLinesAndIgnoredLayersPassThrough) {
  testing_support::TempDir dir;
  std::string path = dir.str() + "/physics.txt";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // loadSettings reads it.
  std::ofstream(path) << "# test matrix\n"
                         "ignore Props Ground\n"
                         "ignore Props Nowhere\n"
                         "frobnicate 3\n"
                         "gravity 0 -20 0\n";
  Log::clear();
  // False because of the two bad lines, yet the rest counts: the gravity line comes after both and
  // is applied.
  EXPECT_FALSE(pw().loadSettings(path));
  EXPECT_TRUE(Log::contains(path + ":3: unknown layer 'Nowhere'"));
  EXPECT_TRUE(Log::contains(path + ":4: unknown statement 'frobnicate' (expected ignore, collide or gravity)"));
  EXPECT_FLOAT_EQ(pw().gravity().y, -20);

  box("Ground", {0, -0.5f, 0}, {20, 1, 20}, "Ground");
  GameObject* prop = box("Prop", {0, 1, 0}, {1, 1, 1}, "Props");
  prop->addComponent<Rigidbody>();
  // The control: same fall, same ground, but a layer the file does not mention, so it must land.
  GameObject* other = box("Other", {3, 1, 0}, {1, 1, 1}, "Default");
  other->addComponent<Rigidbody>();
  run(1);
  // One second under a gravity of 20 is a fall of roughly 10 m, so -2 is passed with plenty to
  // spare.
  EXPECT_LT(prop->transform().position().y, -2) << "fell through";
  EXPECT_NEAR(other->transform().position().y, 0.5f, 0.05f) << "landed";
}

// The step looks only at colliders told of an edit (setters, writes by name) or whose
// object moved or changed layer: each way of pulling the floor away must drop the ball.
TEST_F(PhysicsTest, EveryWayOfEditingALiveColliderTakesEffectAtTheNextStep) {
  testing_support::TempDir dir;
  std::string path = dir.str() + "/physics.txt";
  std::ofstream(path) << "ignore Props Ground\n";
  ASSERT_TRUE(pw().loadSettings(path));
  // Writes through the type's field description, the route for values set by name, which does not
  // go through the setters.
  auto byName = [](Component& c, const char* field, const Value& v) {
    std::string error;
    ASSERT_TRUE(c.type().findField(field)->write(&c, v, error)) << error;
  };
  Value far;
  far.kind = ValueKind::Vec3;
  // As a centre this moves the floor 10 m along x, to between 9.5 and 13.5, far from the ball at
  // 0.
  far.v = {10, 0, 0};
  struct Edit {
    const char* what;
    std::function<void(GameObject&)> apply;
  };
  // The first row is the control and must leave the ball at rest. With the new size the floor only
  // spans x from 1 to 2, and on "Ground" it is ignored by the ball's layer, so in both cases the
  // ball loses its support.
  const Edit edits[] = {
      {"nothing", [](GameObject&) {}},
      {"trigger by setter", [](GameObject& f) { f.getComponent<BoxCollider>()->setTrigger(true); }},
      {"trigger by name", [&](GameObject& f) { byName(*f.getComponent<BoxCollider>(), "isTrigger", Value::ofBool(true)); }},
      {"centre by name", [&](GameObject& f) { byName(*f.getComponent<BoxCollider>(), "center", far); }},
      {"size by setter", [](GameObject& f) { f.getComponent<BoxCollider>()->setSize({1, 1, 4}); }},
      {"layer", [&](GameObject& f) { f.setLayer(layer("Ground")); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    GameObject* ground = box("Floor", {1.5f, -0.5f, 0}, {4, 1, 4});  // x from -0.5 to 3.5
    GameObject* b = ball("Ball", {0, 0.3f, 0}, 0.25f);
    b->setLayer(layer("Props"));
    run(0.4f);
    // Confirms that the ball is resting on a live floor, so what follows is due to the edit alone.
    ASSERT_NEAR(b->transform().position().y, 0.25f, 0.02f) << "resting on the floor";
    e.apply(*ground);
    // 0.6 s of free fall is about 1.8 m, well past the limit of -0.5.
    run(0.6f);
    if (std::string(e.what) == "nothing") EXPECT_NEAR(b->transform().position().y, 0.25f, 0.02f);
    else EXPECT_LT(b->transform().position().y, -0.5f) << "the floor is gone";
    world.destroyImmediate(ground);
    world.destroyImmediate(b);
  }
}

TEST_F(PhysicsTest, SceneDataSetsBodiesAndColliders) {
  // The Rigidbody is written before the collider here, the reverse of what ball() does, so a body
  // must also take up a collider that comes later.
  const std::string text = R"(
object "Ground" layer="Ground"
  position 0 -0.5 0
  component BoxCollider
    size = 30 1 30
  end
end
object "Barrel"
  position 0 4 0
  component Rigidbody
    mass = 20
    drag = 0.5
    freezeRotationX = true
  end
  component CapsuleCollider
    radius = 0.4
    height = 1.2
    direction = 1
    center = 0 0.6 0
  end
  component Probe
    watched = @"Ground"
  end
end
)";
  ASSERT_TRUE(world.loadSceneFromText("Physics", text, "physics.scene")) << world.lastLoadError();
  GameObject* barrel = world.find("Barrel");
  ASSERT_NE(barrel, nullptr);
  auto* rb = barrel->getComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(rb->mass, 20);
  EXPECT_TRUE(rb->freezeRotationX);
  auto* probe = barrel->getComponent<Probe>();
  // The text names only the object, and the reference resolves to the collider on it.
  EXPECT_EQ(probe->watched.get(), world.find("Ground")->getComponent<Collider>());
  run(3);
  // The centre is 0.6 above the object and half the height is 0.6, so the foot is at the object's
  // own origin and the position comes to rest at 0.
  EXPECT_NEAR(barrel->transform().position().y, 0, 0.05f) << "the capsule's foot rests on the ground";
  EXPECT_EQ(probe->count("enter Ground"), 1);
  Collider::Bounds b = barrel->getComponent<Collider>()->bounds();
  // Bounds are in world space: the offset centre on an object resting at y = 0 gives 0.6, and the
  // extent is half of the 1.2 height.
  EXPECT_NEAR(b.center.y, 0.6f, 0.05f);
  EXPECT_NEAR(b.extents.y, 0.6f, 1e-3f);
}

}  // namespace
