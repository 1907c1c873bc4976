#pragma once
// Animator controllers: the data that says which clip a character plays when.
//
// A controller is a content file, content/animators/NAME.controller, loaded by name as
// the asset type "AnimatorController". One statement a line; `#` starts a comment;
// names are words or "quoted texts". Example:
//
//   clips "humanoid" "hero"                  # clip sets (content/animators/*.clips)
//   param "Speed" float 0                    # float, int, bool (true/false), trigger
//   param "HitNumber" int 0
//   param "Jump" bool false
//   param "HitTrigger" trigger
//
//   layer "Base"                             # layer 0 is the one the game reads
//   default "Idle"                           # the state the layer starts in
//   state "Idle" tag "Idle" clip "idle" loop                # loop or once (default once)
//   state "Movement" blend "Speed" loop motion             # a 1-D blend on a float
//   point 0    "idle"                                       # `point` lines add blend
//   point 0.15 "walk" motion 1.2                            # entries to the last state;
//   point 1    "run"  motion 4.2                            # `motion M` is its forward
//   state "Punch" clip "punch_jab" speed 1.2                # speed, metres per second
//   event 0.5 "OnStrike"                                    # calls an operation at 0.5;
//   event 0.9 "SetPower" 3                                  # an optional argument
//   state "Turn" clip "idle" loop motion 0 90 scale "Speed" # motion forward turn [scale P]
//
//   transition "Idle" "Movement" when Speed > 0.05 duration 0.15
//   transition "Punch" "Idle" exit 0.9 duration 0.2         # exit time, normalised
//   transition any "Dead" when Dead duration 0.1            # from every other state
//   transition tag "HitTag" "Hit" when ReactionTrigger ReactionNumber == 2 restart
//   transition any except tag "Fly" except "Dead" "Wave" when Wave
//
//   layer "Arms" weight 1 mask upperArm lowerArm hand       # later layers override the
//   default "Free"                                          # masked joints; a state with
//   state "Free"                                            # no clip leaves them alone
//
// States: `tag T`, `clip C`, `speed S` (playback rate), `loop`/`once`, `blend P` with
// `point` lines, `motion [M [TURN]]` (root motion: metres and degrees per second; a
// blend's points carry their own M), `scale P` (root motion times a float or int), and
// `event TIME OP [ARG]` lines. A state without `motion` moves nothing: while it plays,
// the object is left to whatever else moves it (physics, a navigation agent).
//
// Transitions: `transition FROM TO [when COND...] [exit T] [duration S] [restart]`.
// FROM is a state, `any`, or `tag T` (every state with that tag); `any` and `tag T` may
// be followed by `except "S"` and `except tag T` to leave states out. Conditions: `P` (a
// bool is true or a trigger is set), `!P`, `P > N`, `P < N`, `P == N`, `P != N` (the
// last two for ints). `exit T` waits until the source's normalised time reaches T (in
// its current pass when it loops and T < 1). `duration` is the cross-fade in seconds
// (default 0.1). `any` and `tag` transitions do not re-enter the state already playing
// unless marked `restart`. Triggers a transition tests are consumed when it is taken.
//
// A malformed file fails to load with one message "file:line: field: what".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/reflect.h"
#include "engine/core/value.h"

namespace engine::anim {

enum class ParamType : uint8_t { Float, Int, Bool, Trigger };
const char* paramTypeName(ParamType t);

// Stable id of a parameter name (the same for every controller), for callers that look
// a name up once and set it every frame.
uint32_t parameterId(std::string_view name);

struct ParamDef {
  std::string name;
  uint32_t id = 0;
  ParamType type = ParamType::Float;
  float f = 0;   // default of a float
  int i = 0;     // default of an int
  bool b = false;  // default of a bool
};

enum class CondOp : uint8_t { IsTrue, IsFalse, Greater, Less, Equals, NotEqual };

struct Condition {
  int param = -1;
  CondOp op = CondOp::IsTrue;
  float threshold = 0;
};

struct AnimEvent {
  float time = 0;  // normalised, 0..1
  std::string operation;
  Value argument;
};

struct BlendPoint {
  float threshold = 0;
  const Clip* clip = nullptr;
  float motion = 0;
};

struct StateDef {
  std::string name;
  std::string tag;
  const Clip* clip = nullptr;     // plain states; null for blends and empty states
  float speed = 1;
  bool loop = false;
  int blendParam = -1;            // blends: the float that picks the points
  std::vector<BlendPoint> points; // sorted by threshold
  bool hasMotion = false;
  float motion = 0;               // metres per second forward (plain states)
  float turn = 0;                 // degrees per second about up
  int motionScaleParam = -1;
  std::vector<AnimEvent> events;  // sorted by time
  int line = 0;

  bool empty() const { return !clip && points.empty(); }
};

enum class TransitionFrom : uint8_t { State, Any, Tag };

struct TransitionDef {
  TransitionFrom fromKind = TransitionFrom::State;
  int from = -1;        // fromKind State
  std::string fromTag;  // fromKind Tag
  std::vector<int> exceptStates;        // any / tag: states left out
  std::vector<std::string> exceptTags;  // any / tag: tags left out
  int to = -1;
  std::vector<Condition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;
  float duration = 0.1f;
  bool restart = false;
  int line = 0;
};

struct LayerDef {
  std::string name;
  float weight = 1;
  uint32_t mask = kAllJoints;
  int defaultState = 0;
  std::vector<StateDef> states;
  // Transitions from `any` and `tag` first, in file order, then those from states.
  std::vector<TransitionDef> transitions;

  int findState(std::string_view name) const;
};

class AnimatorController : public Asset {
 public:
  static constexpr const char* kAssetType = "AnimatorController";
  std::vector<ParamDef> params;
  std::vector<LayerDef> layers;
  std::vector<std::shared_ptr<ClipSet>> clipSets;  // keeps the clips the states point at

  int findParam(std::string_view name) const;
  int findParam(uint32_t id) const;

  // Names an Animator has already warned about (one warning per name and controller).
  mutable std::vector<uint32_t> warned;
};

// Finds a clip set by name for the parser (the loader reads content/animators/NAME.clips).
using ClipSetSource = std::shared_ptr<ClipSet> (*)(void* context, const std::string& name, std::string& error);

// Parses a controller; false with `error` ("file:line: field: what") when malformed.
bool parseController(const std::string& text, const std::string& file, AnimatorController& out,
                     std::string& error, ClipSetSource clips, void* context);
// Loads content/animators/NAME.controller and the clip sets it names (read from files,
// or through `clips` when given).
std::shared_ptr<AnimatorController> loadController(const std::string& contentDir, const std::string& name,
                                                   std::string& error);
std::shared_ptr<AnimatorController> loadController(const std::string& contentDir, const std::string& name,
                                                   std::string& error, ClipSetSource clips, void* context);

}  // namespace engine::anim
