/*
 * The head of the file defines the static field and the describe() functions of the shared test
 * components, so the other tests that use those components must be linked with it. The tests then
 * build objects directly in a World, step it with frame() and compare the journal, handles and
 * lookups with what is expected. They cover hook order, activation, destruction, copying,
 * operations by name and reparenting. Immediate and end-of-frame destruction differ, and several
 * tests depend on which one is used.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/core/recorder.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;

namespace coretest {
int Everything::shared = 0;
// These names are the ones used by scene files, invoke(), startSequence() and sendOperation(), so
// renaming one here breaks text that the compiler does not check. Blink returns a Sequence and is
// registered in the same way as the plain methods.
void Recorder::describe(TypeBuilder<Recorder>& t) {
  t.field("label", &Recorder::label).op("Ping", &Recorder::Ping).op("Add", &Recorder::Add).op("Blink", &Recorder::Blink);
}
// The names for mood follow the order of the enumerators, so that the text Angry gives
// Mood::Angry. shared is static, so its address is an ordinary int pointer, not a pointer to
// member like the rest.
void Everything::describe(TypeBuilder<Everything>& t) {
  t.field("count", &Everything::count)
      .field("speed", &Everything::speed)
      .field("flag", &Everything::flag)
      .field("text", &Everything::text)
      .field("end", &Everything::end)
      .field("offset", &Everything::offset)
      .field("tint", &Everything::tint)
      .field("mood", &Everything::mood, {"Calm", "Angry"})
      .field("target", &Everything::target)
      .field("recorder", &Everything::recorder)
      .field("speeds", &Everything::speeds)
      .field("targets", &Everything::targets)
      .field("onClick", &Everything::onClick)
      .field("spawn", &Everything::spawn)
      .field("shared", &Everything::shared);
}
}  // namespace coretest

namespace {

// Destroys another object at once and queues its own destruction.
struct Killer : Component {
  IH_COMPONENT(Killer)
 public:
  Ref<GameObject> victim;
  // The victim goes at once, in the middle of the update pass, while the component's own object is
  // only queued, because its update() is still running. The handle gives null when no victim was
  // set or when it is already gone.
  void update() override {
    if (auto* v = victim.get()) world().destroyImmediate(v);
    world().destroy(&object());
  }
};
void Killer::describe(TypeBuilder<Killer>&) {}

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTestTypes();
    journal().clear();
  }
  // The label is set once addComponent has returned. On an active object create and enable have
  // then been journalled as "r"; on an inactive object they run later and carry the given label.
  Recorder* recorded(GameObject* o, const char* label) {
    auto* r = o->addComponent<Recorder>();
    r->label = label;
    return r;
  }
  World world;
};

TEST_F(WorldTest, HooksRunInOrderForObjectsMadeAtRunTime) {
  GameObject* a = world.createObject("a");
  recorded(a, "a");  // added to a live object: create + enable at once (label set after)
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.create", "r.enable"}));
  journal().clear();
  world.frame(0.02f);
  // First frame: start before any update; one fixed step of 0.02 s before update.
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late"}));
  journal().clear();
  world.destroy(a);
  EXPECT_TRUE(journal().empty()) << "destroy waits for the end of the frame";
  // A frame of zero length takes no fixed step, so "fixed" is missing, but update and late still
  // run before the queued destroy is carried out. Start does not come again.
  world.frame(0.f);
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
}

TEST_F(WorldTest, ParentActivationDrivesEnableAndDisable) {
  GameObject* parent = world.createObject("p");
  GameObject* child = world.createObject("c", parent);
  child->setActive(false);
  recorded(child, "c");
  EXPECT_TRUE(journal().empty()) << "an inactive object's component is not created yet";
  child->setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"c.create", "c.enable"}));
  journal().clear();
  parent->setActive(false);
  // The parent's state changes only the combined one; the child keeps its own flag, which is why
  // it comes back when the parent does.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"c.disable", "c.enable"}));
  journal().clear();
  // A disabled component sees nothing of its object's activation.
  child->getComponent<Recorder>()->setEnabled(false);
  parent->setActive(false);
  parent->setActive(true);
  // The one entry comes from setEnabled(false) itself; switching the parent off and on adds
  // nothing.
  EXPECT_EQ(journal(), (std::vector<std::string>{"c.disable"}));
}

TEST_F(WorldTest, StartWaitsForTheNextFrameForObjectsMadeDuringUpdate) {
  GameObject* a = world.createObject("a");
  recorded(a, "a");
  world.frame(0.f);
  journal().clear();
  GameObject* b = world.createObject("b");
  recorded(b, "b");
  world.frame(0.f);
  // Adding b's component journals create and enable at once, under the default label. Its start
  // then runs at the head of the next frame, ahead of a's update. a has no start entry because it
  // started in the first frame.
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.create", "r.enable", "b.start", "a.update", "b.update", "a.late", "b.late"}));
}

struct HandleCase {
  const char* name;
  bool destroy;
  bool reuseSlot;
  bool expectAlive;
};

// Handles to the object and to its component are both checked, since destroying the object must
// empty both.
TEST_F(WorldTest, HandlesReadEmptyOnceTheTargetIsGone) {
  const HandleCase cases[] = {
      {"fresh", false, false, true},
      {"destroyed", true, false, false},
      {"destroyed, slot reused", true, true, false},
  };
  for (auto& c : cases) {
    GameObject* o = world.createObject("target");
    Recorder* r = recorded(o, "t");
    Ref<GameObject> ro(o);
    Ref<Recorder> rc(r);
    if (c.destroy) {
      world.destroyImmediate(o);
      world.frame(0.f);
    }
    // New objects give the freed slot a chance to be taken again; an old handle must stay empty
    // and not refer to the newcomer.
    if (c.reuseSlot)
      for (int i = 0; i < 4; ++i) world.createObject("filler");
    EXPECT_EQ(bool(ro), c.expectAlive) << c.name;
    EXPECT_EQ(bool(rc), c.expectAlive) << c.name;
  }
  Ref<GameObject> null;
  EXPECT_FALSE(null);
  EXPECT_EQ(null.get(), nullptr);
}

TEST_F(WorldTest, DestroyDuringIterationIsSafe) {
  // Each updater destroys the next object's component, then its own object.
  TypeRegistry::global().add<Killer>();
  std::vector<Killer*> ks;
  for (int i = 0; i < 6; ++i) ks.push_back(world.createObject("k" + std::to_string(i))->addComponent<Killer>());
  // Each Killer targets the next one; the last has no victim, so its handle stays empty.
  for (int i = 0; i + 1 < 6; ++i) ks[size_t(i)]->victim = Ref<GameObject>(&ks[size_t(i + 1)]->object());
  // Taken before the frames run, because the raw pointers in ks dangle once the objects are
  // destroyed.
  std::vector<Ref<Killer>> refs(ks.begin(), ks.end());
  // In the first frame k0, k2 and k4 remove k1, k3 and k5, and each queues its own object, so none
  // of the six remains.
  world.frame(0.f);
  world.frame(0.f);
  // k0 runs and kills k1 before k1's turn; k2 then runs (nobody killed it), and so on.
  EXPECT_EQ(world.objectCount(), 0u);
  for (auto& r : refs) EXPECT_FALSE(r);
}
TEST_F(WorldTest, FindByTagIsInCreationOrderAndSkipsInactive) {
  GameObject* a = world.createObject("a");
  GameObject* b = world.createObject("b");
  GameObject* c = world.createObject("c");
  // Tags are given in the order c, a, b, so a result of a, b, c can come only from creation order.
  c->setTag("Enemy");
  a->setTag("Enemy");
  b->setTag("Enemy");
  std::vector<GameObject*> all;
  world.findAllWithTag("Enemy", all);
  EXPECT_EQ(all, (std::vector<GameObject*>{a, b, c}));
  a->setActive(false);
  // With a inactive, b is the earliest active match.
  EXPECT_EQ(world.findWithTag("Enemy"), b);
  EXPECT_EQ(world.find("c"), c);
  EXPECT_EQ(world.find("a"), nullptr) << "find sees active objects only";
}

TEST_F(WorldTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
  GameObject* outside = world.createObject("outside");
  GameObject* src = world.createObject("Guard");
  GameObject* hand = world.createObject("Hand", src);
  auto* e = src->addComponent<coretest::Everything>();
  e->count = 7;
  e->target = Ref<GameObject>(hand);
  // One reference leads out of the copied tree and one stays inside it. The copy must keep the
  // first as it is and turn the second towards its own Hand.
  e->targets = {Ref<GameObject>(outside), Ref<GameObject>(hand)};
  GameObject* copy = world.instantiate(*src, Vec3(1, 2, 3), quatIdentity());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Guard(Clone)");
  EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
  auto* ce = copy->getComponent<coretest::Everything>();
  EXPECT_EQ(ce->count, 7);
  GameObject* copiedHand = copy->findChild("Hand");
  ASSERT_NE(copiedHand, nullptr);
  EXPECT_EQ(ce->target.get(), copiedHand);
  EXPECT_EQ(ce->targets[0].get(), outside);
  EXPECT_EQ(ce->targets[1].get(), copiedHand);
}

TEST_F(WorldTest, OperationsByNameReachEveryComponentThatHasThem) {
  GameObject* o = world.createObject("o");
  auto* r1 = recorded(o, "1");
  auto* r2 = recorded(o, "2");
  o->addComponent<coretest::Everything>();
  // The result counts the components that ran the operation: both Recorders have Ping, and
  // Everything does not, so it is passed over.
  EXPECT_EQ(world.callOperation(*o, "Ping", {}, "test"), 2);
  EXPECT_EQ(r1->calls + r2->calls, 2);
  EXPECT_EQ(o->sendOperation("Add", Value::ofInt(5)), 2);
  // One Ping and then Add(5): 1 + 5 = 6.
  EXPECT_EQ(r1->calls, 6);
  Log::clear();
  EXPECT_EQ(o->sendOperation("Add", Value::ofText("x")), 0);
  EXPECT_FALSE(Log::lines().empty()) << "a wrong argument type is reported";
  Value none, text;
  std::string why;
  const OpInfo say{"Say", ValueKind::Text, false, {}};
  // A default Value carries no argument. Coercion to text accepts it and yields "", while coercion
  // to int refuses it, as there is no number to assume.
  ASSERT_TRUE(coerceArgument(say, none, text, why)) << "no text is the empty text";
  EXPECT_EQ(text.kind, ValueKind::Text);
  EXPECT_EQ(text.s, "");
  const OpInfo add{"Add", ValueKind::Int, false, {}};
  EXPECT_FALSE(coerceArgument(add, none, text, why)) << "a number must be given";
  // None of the components registers SetActive, so the single hit is the object's own operation.
  EXPECT_EQ(o->sendOperation("SetActive", Value::ofBool(false)), 1);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(WorldTest, ReparentingKeepsWorldPose) {
  GameObject* a = world.createObject("a");
  a->transform().setPosition({10, 0, 0});
  a->transform().setEulerAngles({0, 90, 0});
  GameObject* b = world.createObject("b");
  b->transform().setPosition({10, 0, 5});
  // Without a second argument the world pose is kept and the local one worked out anew. b is (0,
  // 0, 5) away from a; undoing a's 90 degree turn carries +z to -x, which gives the local position
  // (-5, 0, 0).
  b->setParent(a);
  EXPECT_NEAR(glm::distance(b->transform().position(), Vec3(10, 0, 5)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::distance(b->transform().localPosition(), Vec3(-5, 0, 0)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::distance(a->transform().forward(), Vec3(1, 0, 0)), 0.f, 1e-5f);
  // Turning (10, 0, 0) by 90 degrees about the y axis through the origin carries +x to -z, so a
  // ends at (0, 0, -10).
  a->transform().rotateAround(Vec3(0), Vec3(0, 1, 0), 90);
  EXPECT_NEAR(glm::distance(a->transform().position(), Vec3(0, 0, -10)), 0.f, 1e-4f);
}

}  // namespace
