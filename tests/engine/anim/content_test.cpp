// The animation content the game relies on: the hero's controller has every state and
// parameter the hero's components use and reaches each state the way they drive it;
// every controller, clip set and figure loads; the bodies differ at a glance; bad files
// fail with one message naming file, line and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "engine/anim/avatar.h"
#include "engine/anim/controller.h"
#include "engine/anim/state_machine.h"
#include "tests/engine/anim/anim_fixture.h"

using namespace engine;
using namespace engine::anim;

namespace {

// The content folder comes from a build definition. The loaders take it with a bare name such as
// "hero", without folder or extension.
const std::string kContent = IRONHOLD_SOURCE_CONTENT;

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. A failed load
// therefore still returns null, and each caller must assert on the pointer before using it.
std::shared_ptr<AnimatorController> heroController() {
  std::string error;
  auto c = loadController(kContent, "hero", error);
  EXPECT_TRUE(c) << error;
  return c;
}

TEST(HeroController, HasEveryParameterTheHeroSetsWithItsType) {
  auto c = heroController();
  ASSERT_TRUE(c);
  struct P {
    const char* name;
    ParamType type;
  };
  const P params[] = {
      {"H", ParamType::Float},          {"V", ParamType::Float},           {"Speed", ParamType::Float},
      {"Kick", ParamType::Int},         {"Punch", ParamType::Int},         {"Firethrow", ParamType::Trigger},
      {"Jump", ParamType::Bool},        {"Grounded", ParamType::Bool},     {"Fly", ParamType::Bool},
      {"flymode", ParamType::Bool},     {"Aim", ParamType::Bool},          {"Vura", ParamType::Bool},
      {"Bodyhit", ParamType::Trigger},  {"Dead", ParamType::Trigger},      {"Paint", ParamType::Trigger},
      {"carrystate", ParamType::Bool},  {"rescue", ParamType::Trigger},    {"HitNumber", ParamType::Int},
      {"HitTrigger", ParamType::Trigger}, {"ReactionNumber", ParamType::Int}, {"ReactionTrigger", ParamType::Trigger},
      {"ActionToReaction", ParamType::Trigger},
  };
  for (const P& p : params) {
    // A missing name gives a negative index. The ASSERT stops the test there, since casting -1 to
    // size_t would index far outside the parameter list.
    int i = c->findParam(p.name);
    ASSERT_GE(i, 0) << p.name;
    EXPECT_EQ(c->params[size_t(i)].type, p.type) << p.name;
  }
  // A state is looked up on layer 0 only, the layer the game reads. EXPECT lets one run report
  // every missing name.
  for (const char* s : {"Idle", "Idle 0", "Idle 1", "KB_p_MidKickStraight_R", "KB_GroundAttack", "jump_attack", "Movement"})
    EXPECT_GE(c->layers[0].findState(s), 0) << s;
  // The default state is stored as an index into the layer's states. The tests below that start
  // from a freshly bound machine depend on it being "Idle".
  EXPECT_EQ(c->layers[0].states[size_t(c->layers[0].defaultState)].name, "Idle");
}

// Drives the hero's controller the way its components do and names the state reached.
struct Drive {
  // Becomes the last part of the gtest name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  // Gets the controller as well as the machine, because parameters are addressed by index and the
  // index is looked up by name in the controller.
  std::function<void(StateMachine&, const AnimatorController&)> set;
  const char* state;
  // Compared exactly, so an empty string demands that the state has no tag; it does not skip the
  // check.
  const char* tag;
};
// Test names carry the case's name already; print just that.
void PrintTo(const Drive& c, std::ostream* out) { *out << c.name; }


// The looked-up index goes straight into value() with no check, so the name must exist in the
// controller. The parameter test above covers the names used here.
void setInt(StateMachine& m, const AnimatorController& c, const char* n, int v) { m.value(c.findParam(n)).i = v; }
// Serves bools and triggers alike, as both live in the field b. A trigger is read back as false
// once a transition has consumed it.
void setFlag(StateMachine& m, const AnimatorController& c, const char* n, bool v = true) { m.value(c.findParam(n)).b = v; }
void setFloat(StateMachine& m, const AnimatorController& c, const char* n, float v) { m.value(c.findParam(n)).f = v; }

class HeroDrive : public testing::TestWithParam<Drive> {};

TEST_P(HeroDrive, ReachesTheStateFromIdle) {
  auto c = heroController();
  ASSERT_TRUE(c);
  StateMachine m;
  m.bind(c);
  // Half a second of idling, so the input arrives in a settled "Idle" and not on the machine's
  // very first step.
  for (int i = 0; i < 30; ++i) m.advance(1.f / 60, nullptr);
  ASSERT_EQ(m.currentState(0).name, "Idle");
  // Parameters are set once and left alone. Ints and bools keep their value for the rest of the
  // run, while a trigger lasts until a transition takes it.
  GetParam().set(m, *c);
  std::string reached;
  // Stops at the first step that reaches the wanted state, so a short state that soon returns to
  // "Idle" still counts. The limit of 120 steps is 2 seconds.
  for (int i = 0; i < 120 && reached != GetParam().state; ++i) {
    m.advance(1.f / 60, nullptr);
    // During a fade the current state may still be the one being left, so names are taken only
    // outside transitions. A state passed through on the way is overwritten by the next one.
    if (!m.inTransition(0)) reached = m.currentState(0).name;
  }
  EXPECT_EQ(reached, GetParam().state);
  // After a successful loop the machine has not moved since the name matched, so this reads the
  // tag of that same state.
  EXPECT_EQ(m.currentState(0).tag, GetParam().tag);
}

// Cases with a number and a trigger set both before the next advance, so the transition sees them
// together: "HitNumber" 3 with "HitTrigger" must give "Punch Hook". The last lambda names each
// test after its case, as in "Anim/HeroDrive.ReachesTheStateFromIdle/kick1".
INSTANTIATE_TEST_SUITE_P(
    Anim, HeroDrive,
    testing::Values(
        Drive{"kick1", [](auto& m, auto& c) { setInt(m, c, "Kick", 1); }, "KB_p_MidKickStraight_R", ""},
        Drive{"kick2", [](auto& m, auto& c) { setInt(m, c, "Kick", 2); }, "jump_attack", ""},
        Drive{"punch1", [](auto& m, auto& c) { setInt(m, c, "Punch", 1); }, "Straight Punch", ""},
        Drive{"punch2", [](auto& m, auto& c) { setInt(m, c, "Punch", 2); }, "KB_GroundAttack", ""},
        Drive{"hit1", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 1); setFlag(m, c, "HitTrigger"); }, "Punch Head", "HitTag"},
        Drive{"hit2", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 2); setFlag(m, c, "HitTrigger"); }, "Punch Combo", "HitTag"},
        Drive{"hit3", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 3); setFlag(m, c, "HitTrigger"); }, "Punch Hook", "HitTag"},
        Drive{"hit4", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 4); setFlag(m, c, "HitTrigger"); }, "Kick Front", "HitTag"},
        Drive{"hit5", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 5); setFlag(m, c, "HitTrigger"); }, "Kick High", "HitTag"},
        Drive{"hit6", [](auto& m, auto& c) { setInt(m, c, "HitNumber", 6); setFlag(m, c, "HitTrigger"); }, "Kick Back", "HitTag"},
        Drive{"reaction", [](auto& m, auto& c) { setInt(m, c, "ReactionNumber", 2); setFlag(m, c, "ReactionTrigger"); }, "React Body", ""},
        Drive{"walk", [](auto& m, auto& c) { setFloat(m, c, "Speed", 0.15f); }, "Movement", ""},
        Drive{"giant", [](auto& m, auto& c) { setFlag(m, c, "Vura"); }, "Idle 0", "Idle"},
        Drive{"aim", [](auto& m, auto& c) { setFlag(m, c, "Aim"); }, "Idle 1", "Idle"},
        Drive{"fly", [](auto& m, auto& c) { setFlag(m, c, "Fly"); }, "Fly", "Fly"},
        Drive{"jump", [](auto& m, auto& c) { setFlag(m, c, "Jump"); }, "Jump", ""},
        Drive{"firethrow", [](auto& m, auto& c) { setFlag(m, c, "Firethrow"); }, "Firethrow", ""},
        Drive{"bodyhit", [](auto& m, auto& c) { setFlag(m, c, "Bodyhit"); }, "Bodyhit", ""},
        Drive{"dead", [](auto& m, auto& c) { setFlag(m, c, "Dead"); }, "Dead", "Dead"},
        Drive{"paint", [](auto& m, auto& c) { setFlag(m, c, "Paint"); }, "Paint", ""},
        Drive{"rescue", [](auto& m, auto& c) { setFlag(m, c, "rescue"); }, "rescue", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// An opponent's blow lands while the hero reads "Idle" or a "HitTag" state, every
// physics step: the reaction must leave both at once, and only the recovery after it
// lets a further blow in (through "ActionToReaction").
TEST(HeroController, AReactionCutsInAndOnlyItsRecoveryTakesAFurtherBlow) {
  auto c = heroController();
  ASSERT_TRUE(c);
  StateMachine m;
  m.bind(c);
  // The number picks which reaction plays and the trigger starts it, so both must be in place
  // before the machine advances.
  setInt(m, *c, "ReactionNumber", 1);
  setFlag(m, *c, "ReactionTrigger");
  // A single step has to be enough. A transition with a duration would still show "Idle" here, and
  // the opponent's code would see a hero open to another blow.
  m.advance(1.f / 60, nullptr);
  ASSERT_EQ(m.currentState(0).name, "React Head") << "no fade that would leave \"Idle\" current";
  // While the reaction itself plays its tag must not read "HitTag", or the next physics step could
  // land a second blow.
  EXPECT_NE(m.currentState(0).tag, "HitTag");
  int frames = 0;
  // Waits for the reaction to run out by itself. The cap of 120 frames makes a missing recovery
  // fail at the assert below instead of looping forever.
  while (m.currentState(0).tag != "HitTag" && frames < 120) {
    m.advance(1.f / 60, nullptr);
    ++frames;
  }
  ASSERT_EQ(m.currentState(0).name, "Recover");
  // Both triggers and the new number are set before one advance, which must go from "Recover" to
  // "React Side" and use up both triggers. One left set could fire a later transition that nobody
  // asked for.
  setFlag(m, *c, "ActionToReaction");
  setInt(m, *c, "ReactionNumber", 3);
  setFlag(m, *c, "ReactionTrigger");
  m.advance(1.f / 60, nullptr);
  EXPECT_EQ(m.currentState(0).name, "React Side");
  EXPECT_FALSE(m.value(c->findParam("ActionToReaction")).b) << "both triggers consumed";
  EXPECT_FALSE(m.value(c->findParam("ReactionTrigger")).b);
}

TEST(HeroController, CarryingHoldsTheArmsOnTheSecondLayer) {
  auto c = heroController();
  ASSERT_TRUE(c);
  StateMachine m;
  m.bind(c);
  setFlag(m, *c, "carrystate");
  // Two thirds of a second, to leave time for a fade into "Carry" on the second layer.
  for (int i = 0; i < 40; ++i) m.advance(1.f / 60, nullptr);
  EXPECT_EQ(m.currentState(0).name, "Idle") << "layer 0 is what the game reads";
  EXPECT_EQ(m.currentState(1).name, "Carry");
}

TEST(Content, EveryControllerClipSetAndFigureLoads) {
  namespace fs = std::filesystem;
  // Counts the files that were tried, so that a nearly empty content folder cannot pass by having
  // nothing to load.
  int n = 0;
  for (const char* dir : {"animators", "figures"})
    for (const auto& e : fs::directory_iterator(kContent + "/" + dir)) {
      // The extension picks the loader, whichever of the two folders the file is in, and the stem
      // is the name it is loaded by. Other files are skipped and not counted.
      std::string name = e.path().stem().string(), ext = e.path().extension().string(), error;
      bool ok = true;
      if (ext == ".controller") ok = bool(loadController(kContent, name, error));
      else if (ext == ".clips") ok = bool(loadClipSet(kContent, name, error));
      else if (ext == ".figure") ok = bool(loadAvatar(kContent, name, error));
      else continue;
      // Does not stop at the first failure, so one run lists each broken file with its own
      // message.
      EXPECT_TRUE(ok) << error;
      ++n;
    }
  EXPECT_GE(n, 14);
}

// How the body's surface divides among coarse colours (4 levels a channel), as shares.
std::array<float, 64> colourShares(const Avatar& a) {
  std::array<float, 64> h{};
  float total = 0;
  for (const auto& p : a.parts) {
    // Half the surface of the part's bounding box; the factor of two cancels in the division by
    // the total. A part of 1 by 2 by 3 weighs 2 + 6 + 3 = 11, whatever its mesh.
    float s = p.size.x * p.size.y + p.size.y * p.size.z + p.size.x * p.size.z;
    // Maps 0..1 to levels 0 to 3. The min is for a full channel: 1.0 * 4 is 4, which would be one
    // level too many.
    auto level = [](float c) { return std::min(3, int(c * 4)); };
    // Reads the three levels as digits in base 4: levels 3, 2 and 0 give 48 + 8 + 0 = 56, and the
    // largest index is 63.
    h[size_t(level(p.color.r) * 16 + level(p.color.g) * 4 + level(p.color.b))] += s;
    total += s;
  }
  // Turns areas into shares that add up to 1, so a giant and a child in the same colours compare
  // as equal. The total must not be zero, so a figure needs a part with some area.
  for (float& x : h) x /= total;
  return h;
}

TEST(Content, EveryTwoBodiesDifferInSizeOrColour) {
  // The first two places are fixed, because the last check takes "simplebody" as entry 0 and
  // "bigbrute" as entry 1. New bodies go after them.
  const char* bodies[] = {"simplebody", "bigbrute", "bigprowler", "bigstinger", "bigbrute123", "guard",
                          "officer", "brawler", "fighter", "fighter_rival", "civilian", "civilian_woman", "civilian_child"};
  std::vector<std::shared_ptr<Avatar>> all;
  for (const char* b : bodies) {
    std::string error;
    all.push_back(loadAvatar(kContent, b, error));
    // Stops at a failed load, since the comparisons below use every pointer.
    ASSERT_TRUE(all.back()) << error;
  }
  // Starting j after i visits each pair once and never compares a body with itself: 13 bodies make
  // 78 pairs.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      float hi = all[i]->height(), hj = all[j]->height();
      auto si = colourShares(*all[i]), sj = colourShares(*all[j]);
      float unshared = 0;  // 0: the same colours in the same amounts; 2: nothing in common
      // Moving a share from one colour to another counts twice, once where it is lost and once
      // where it is gained. The limit of 0.6 thus asks for more than 30 percent of the surface to
      // be coloured differently.
      for (size_t k = 0; k < si.size(); ++k) unshared += std::abs(si[k] - sj[k]);
      // Measured against the taller body: heights of 2.0 and 1.85 differ by less than 0.2, so that
      // pair would have to differ in colour.
      bool size = std::abs(hi - hj) > 0.1f * std::max(hi, hj);
      EXPECT_TRUE(size || unshared > 0.6f) << bodies[i] << " and " << bodies[j] << " look alike (" << unshared << ")";
    }
  EXPECT_GT(all[1]->height(), 1.4f * all[0]->height()) << "the giant form is a giant";
}

// ---- bad files ----

struct BadFile {
  const char* name;
  // Any value other than the first two is parsed as a figure, so a misspelt kind lands in that
  // branch.
  const char* kind;  // controller, clips, figure
  const char* text;
  const char* message;  // the whole line after "file:"
};
// Test names carry the case's name already; print just that.
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }


class BadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, FailsWithOneMessageNamingFileLineAndField) {
  const BadFile& b = GetParam();
  std::string error, kind = b.kind;
  bool ok;
  if (kind == "controller") {
    ok = bool(anim_test::controller(b.text, &error));
    // rfind with position 0 only matches at the very start, which makes it a starts-with test. An
    // empty error fails here and ends the test before the erase below.
    ASSERT_EQ(error.rfind("fixture.controller:", 0), 0u) << error;
    error.erase(0, std::string("fixture.controller:").size());
  } else if (kind == "clips") {
    // The set and the avatar are only somewhere to parse into; just the result and the error text
    // are checked.
    ClipSet set;
    ok = parseClipSet(b.text, "bad.clips", set, error);
    ASSERT_EQ(error.rfind("bad.clips:", 0), 0u) << error;
    error.erase(0, std::string("bad.clips:").size());
  } else {
    Avatar a;
    ok = parseAvatar(b.text, "bad.figure", a, error);
    ASSERT_EQ(error.rfind("bad.figure:", 0), 0u) << error;
    error.erase(0, std::string("bad.figure:").size());
  }
  EXPECT_FALSE(ok);
  // Compares the whole text, so a second message or a trailing line would fail as well as a wrong
  // one.
  EXPECT_EQ(error, b.message);
}

// Controller lines are numbered from 2: the fixture puts its `clips` line first.
INSTANTIATE_TEST_SUITE_P(
    Anim, BadFileTest,
    testing::Values(
        BadFile{"unknown_param_type", "controller", "param \"X\" double", "2: param type: unknown type \"double\" (float, int, bool or trigger)"},
        BadFile{"unknown_clip", "controller", "layer \"B\"\nstate \"S\" clip \"nope\"", "3: clip: no clip \"nope\" in the controller's clip sets"},
        BadFile{"unknown_state", "controller", "param \"Go\" bool\nlayer \"B\"\nstate \"S\" clip \"still\"\ntransition \"S\" \"T\" when Go",
                "5: transition target: no state \"T\" in layer \"B\""},
        BadFile{"unknown_condition_param", "controller", "layer \"B\"\nstate \"S\" clip \"still\"\ntransition any \"S\" when Gone",
                "4: when: no parameter \"Gone\""},
        BadFile{"float_equality", "controller", "param \"Speed\" float\nlayer \"B\"\nstate \"S\" clip \"still\"\ntransition any \"S\" when Speed == 1",
                "5: when: \"Speed\" is a float: use > or <"},
        BadFile{"bare_int", "controller", "param \"N\" int\nlayer \"B\"\nstate \"S\" clip \"still\"\ntransition any \"S\" when N",
                "5: when: \"N\" is a int: compare it with > < == !="},
        BadFile{"bad_number", "controller", "layer \"B\"\nstate \"S\" clip \"still\" speed fast", "3: speed: expected a number, found \"fast\""},
        BadFile{"event_time", "controller", "layer \"B\"\nstate \"S\" clip \"still\"\nevent 1.5 \"Op\"", "4: event: time must lie in 0..1"},
        BadFile{"point_outside_blend", "controller", "layer \"B\"\nstate \"S\" clip \"still\"\npoint 0 \"still\"", "4: point: state \"S\" is not a blend"},
        BadFile{"bad_default", "controller", "layer \"B\"\ndefault \"Nope\"\nstate \"S\" clip \"still\"", "3: default: no state \"Nope\" in layer \"B\""},
        BadFile{"no_layer", "controller", "param \"X\" float", "2: layer: the controller has no layer"},
        BadFile{"open_quote", "controller", "layer \"B", "2: text: missing closing quote"},
        BadFile{"unknown_joint", "clips", "clip \"c\" length 1\nkey 0 elbow 1 2 3", "2: key: unknown joint \"elbow\""},
        BadFile{"key_time", "clips", "clip \"c\" length 1\nkey 2 spine 1 2 3", "2: key: time must lie in 0..1"},
        BadFile{"track_start", "clips", "clip \"c\" length 1\nkey 0 spine 0 0 0\nkey 0.5 head 1 2 3",
                "1: key: clip \"c\": head has no key at 0"},
        BadFile{"short_vector", "clips", "clip \"c\"\nkey 0 spine 1 2", "2: spine: missing number"},
        BadFile{"missing_joint", "figure", "joint pelvis 0 1 0\npart pelvis cube 1 1 1", "2: joint: no offset for spine"},
        BadFile{"bad_mesh", "figure", "joint pelvis 0 1 0\npart pelvis cone 1 1 1", "2: part mesh: unknown mesh \"cone\""},
        BadFile{"bad_colour", "figure", "colour skin #12345\n", "1: colour: expected #rrggbb or #rrggbbaa, found \"#12345\""},
        BadFile{"unnamed_colour", "figure", "joint pelvis 0 1 0\npart pelvis cube 1 1 1 colour teal", "2: colour: no colour named \"teal\""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
