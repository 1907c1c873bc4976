#pragma once
// Clips: joint rotations over time, sampled into poses.
//
// A clip set is a content file, content/animators/NAME.clips, holding many clips; a
// controller names the sets it draws from. Two kinds of clip:
//
//   # A keyframed clip: `key` lines give joint rotations (Euler degrees, see skeleton.h)
//   # at a normalised time 0..1. Each joint has its own track made of the keys that name
//   # it, starting with a key at 0, and holds its last key's value to the end; a joint
//   # no key names stays in the rest pose. `root X Y Z` offsets the pelvis
//   # (metres). A side-less limb ("upperArm") sets both sides, the left one mirrored.
//   clip "punch_jab" length 0.8 linear           # `loop` marks a cycle; `linear` turns
//     key 0    upperArmR -50 0 10  lowerArmR -110 0 0     # off the ease in and out that
//     key 0.3  upperArmR -88 0 4   lowerArmR -5 0 0       # segments get by default
//     key 1    upperArmR -50 0 10  lowerArmR -110 0 0
//
//   # A gait: a walking or running cycle generated from a few numbers (degrees, metres).
//   gait "walk" length 1.1 stride 26 knee 45 kneeBase 6 arm 20 elbow 15 bob 0.03
//        lean 3 twist 6 lift 12
//   (written on one line in the file)
//
// Lines of a clip follow its `clip` line; a malformed file fails with one message
// "file:line: field: what".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/reflect.h"

namespace engine::anim {

struct RotationKey {
  float time;  // normalised
  Quat rotation;
};
struct OffsetKey {
  float time;
  Vec3 offset;
};

class Clip {
 public:
  std::string name;
  float length = 1;     // seconds for one pass at speed 1
  bool loop = false;    // the clip is a cycle (states decide whether they loop)
  bool smooth = true;   // ease in and out of every key
  std::array<std::vector<RotationKey>, kJointCount> tracks;
  std::vector<OffsetKey> pelvis;

  // The pose at normalised time `t`: wrapped into 0..1 when `loop`, clamped otherwise.
  // Writes every joint (rest rotation where a joint has no track). No allocation.
  void sample(float t, bool loop, Pose& out) const;
  // Sorts the tracks by time; false (with `problem` saying why) when a track does not
  // start at time 0 or has two keys at one time.
  bool finish(std::string& problem);
};

struct GaitParams {
  float length = 1;
  float stride = 25;    // hip swing each way
  float knee = 40;      // extra knee bend in the swing phase
  float kneeBase = 5;   // knee bend throughout
  float arm = 18;       // arm swing each way, opposite to the legs
  float elbow = 15;     // elbow bend throughout
  float bob = 0.03f;    // pelvis rise at mid-stance
  float lean = 3;       // spine bend forward
  float twist = 5;      // pelvis twist each way (the spine counters it)
  float lift = 10;      // toe lift in the swing phase
};
// A looping cycle sampled from `p`: right leg forward at 0.25, left leg at 0.75.
Clip makeGait(std::string name, const GaitParams& p);

// A clip set asset: one .clips file.
class ClipSet : public Asset {
 public:
  static constexpr const char* kAssetType = "AnimationClips";
  std::vector<Clip> clips;
  const Clip* find(std::string_view name) const;
};

// Parses a clip set; false with `error` ("file:line: field: what") when it is malformed.
bool parseClipSet(const std::string& text, const std::string& file, ClipSet& out, std::string& error);
// Loads content/animators/NAME.clips from `contentDir`.
std::shared_ptr<ClipSet> loadClipSet(const std::string& contentDir, const std::string& name, std::string& error);

}  // namespace engine::anim
