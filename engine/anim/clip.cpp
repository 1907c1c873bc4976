/*
 * Samples joint rotations and pelvis offsets at a point in normalised time, and builds the clips
 * that hold them from text or from a procedural gait. While a file is read, keys are appended to
 * the latest clip in the order written; once all lines are in, a finishing pass sorts and checks
 * each track. Sampling relies on that order, so clips built in code must also have their keys
 * sorted by time.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/text_reader.h"

namespace engine::anim {
namespace {

// The smooth curve starts and ends with zero slope: u = 0.25 gives 0.15625, while 0 and 1 stay
// put.
float ease(float u, bool smooth) { return smooth ? u * u * (3.f - 2.f * u) : u; }

// Finds the two keys around `t` and the fraction between them. Keys are sorted.
template <class Key>
void bracket(const std::vector<Key>& keys, float t, bool loop, const Key*& a, const Key*& b, float& u) {
  // The track must not be empty; sample tests for that before calling.
  const Key& first = keys.front();
  const Key& last = keys.back();
  if (keys.size() == 1) {
    a = b = &first;
    u = 0;
    return;
  }
  if (t < first.time || t >= last.time) {
    if (!loop) {
      // Without looping, times outside the keys hold the nearest one.
      a = b = (t < first.time) ? &first : &last;
      u = 0;
      return;
    }
    // The wrap segment runs from the last key to the first one of the next pass.
    float span = first.time + 1.f - last.time;
    // With the last key at 0.75 and the first at 0, the span is 0.25; t = 0.875 is 0.125 into it,
    // so u = 0.5. A time before the first key belongs to the same segment, one pass later.
    float local = t >= last.time ? t - last.time : t + 1.f - last.time;
    a = &last;
    b = &first;
    u = span > 1e-6f ? local / span : 0;
    return;
  }
  // Here t lies between the first and last key. The bound stops the scan at the last pair, so
  // keys[i + 1] exists.
  size_t i = 0;
  while (i + 2 < keys.size() && keys[i + 1].time <= t) ++i;
  a = &keys[i];
  b = &keys[i + 1];
  float span = b->time - a->time;
  u = span > 1e-6f ? (t - a->time) / span : 0;
}

}  // namespace

void Clip::sample(float t, bool loopIt, Pose& out) const {
  // Keeps only the fraction: 2.25 becomes 0.25 and -0.25 becomes 0.75.
  if (loopIt) t -= std::floor(t);
  else t = std::clamp(t, 0.f, 1.f);
  for (size_t j = 0; j < kJointCount; ++j) {
    const auto& keys = tracks[j];
    if (keys.empty()) {
      // Joints without keys are written too, so a reused pose keeps nothing from an earlier
      // sample.
      out.rotation[j] = quatIdentity();
      continue;
    }
    const RotationKey *a, *b;
    float u;
    bracket(keys, t, loopIt, a, b, u);
    out.rotation[j] = nlerpShortest(a->rotation, b->rotation, ease(u, smooth));
  }
  if (pelvis.empty()) {
    out.pelvisOffset = Vec3(0);
  } else {
    const OffsetKey *a, *b;
    float u;
    bracket(pelvis, t, loopIt, a, b, u);
    float e = ease(u, smooth);
    out.pelvisOffset = a->offset + (b->offset - a->offset) * e;
  }
}

bool Clip::finish(std::string& problem) {
  auto check = [&](auto& keys, const char* what) {
    // Lets key lines be written in any order within a clip.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
    if (!keys.empty() && keys.front().time != 0) {
      problem = std::string(what) + " has no key at 0";
      return false;
    }
    // Equal times are neighbours after sorting, so one pass finds them. Gait clips are checked
    // too: a spine key added at 0.25 collides with the gait's own sample 4 of 16.
    for (size_t k = 1; k < keys.size(); ++k)
      if (keys[k].time == keys[k - 1].time) {
        problem = std::string(what) + " has two keys at one time";
        return false;
      }
    return true;
  };
  for (size_t j = 0; j < kJointCount; ++j)
    if (!check(tracks[j], jointName(static_cast<Joint>(j)))) return false;
  return check(pelvis, "root");
}

Clip makeGait(std::string name, const GaitParams& p) {
  Clip c;
  c.name = std::move(name);
  c.length = p.length;
  c.loop = true;
  // The samples already follow the curve; easing between them would slow the motion at each key.
  c.smooth = false;
  constexpr int kSamples = 16;
  // Samples run from 0 to 15/16. There is no key at 1, because looping blends the last key back
  // into the first.
  for (int s = 0; s < kSamples; ++s) {
    float t = float(s) / kSamples;
    float phi = 2.f * kPi * t;
    float sn = std::sin(phi), cs = std::cos(phi);
    auto key = [&](Joint j, Vec3 euler) { c.tracks[index(j)].push_back({t, quatFromEuler(euler)}); };
    // Right leg: forward at phi = pi/2, swinging forward while cos > 0.
    float swingR = std::max(0.f, cs), swingL = std::max(0.f, -cs);
    // At a quarter of the cycle sn is 1 and cs is 0: the right thigh stands at -stride, the left
    // at +stride, and both knees rest at kneeBase.
    key(Joint::UpperLegR, {-p.stride * sn - p.knee * 0.25f * swingR, 0, 0});
    key(Joint::UpperLegL, {p.stride * sn - p.knee * 0.25f * swingL, 0, 0});
    key(Joint::LowerLegR, {p.kneeBase + p.knee * swingR, 0, 0});
    key(Joint::LowerLegL, {p.kneeBase + p.knee * swingL, 0, 0});
    key(Joint::FootR, {-p.lift * swingR, 0, 0});
    key(Joint::FootL, {-p.lift * swingL, 0, 0});
    // Arms swing against the legs.
    key(Joint::UpperArmR, {p.arm * sn, 0, 4});
    key(Joint::UpperArmL, {-p.arm * sn, 0, -4});
    key(Joint::LowerArmR, {-p.elbow - p.elbow * 0.3f * std::max(0.f, -sn), 0, 0});
    key(Joint::LowerArmL, {-p.elbow - p.elbow * 0.3f * std::max(0.f, sn), 0, 0});
    key(Joint::Pelvis, {0, p.twist * sn, 0});
    // The spine turns against the pelvis by the same angle, and the head takes back half of the
    // lean.
    key(Joint::Spine, {p.lean, -p.twist * sn, 0});
    key(Joint::Head, {-p.lean * 0.5f, 0, 0});
    // Doubling the angle gives two dips per cycle: 0 at t = 0, -2 × bob at 0.25 and 0 again at
    // 0.5.
    c.pelvis.push_back({t, Vec3(0, p.bob * std::cos(2.f * phi) - p.bob, 0)});
  }
  return c;
}

const Clip* ClipSet::find(std::string_view n) const {
  // The pointer refers into the vector, so adding clips may invalidate it.
  for (const auto& c : clips)
    if (c.name == n) return &c;
  return nullptr;
}

namespace {

using detail::Cursor;
using detail::Line;

bool parseClipLine(Cursor& cur, Clip& c) {
  std::string name;
  if (!cur.word("clip", name)) return false;
  c.name = name;
  while (!cur.done()) {
    std::string w = cur.next().text;
    if (w == "length") {
      if (!cur.number("length", c.length)) return false;
      if (c.length <= 0) return cur.fail("length", "must be above 0");
    } else if (w == "loop") {
      c.loop = true;
    } else if (w == "linear") {
      c.smooth = false;
    } else {
      return cur.fail("clip", "unknown word \"" + w + "\"");
    }
  }
  return true;
}

bool parseKeyLine(Cursor& cur, Clip& c) {
  float t;
  if (!cur.number("key", t)) return false;
  if (t < 0 || t > 1) return cur.fail("key", "time must lie in 0..1");
  if (cur.done()) return cur.fail("key", "no joints");
  while (!cur.done()) {
    std::string j = cur.next().text;
    Vec3 v;
    if (j == "root") {
      if (!cur.vec3("root", v)) return false;
      c.pelvis.push_back({t, v});
      continue;
    }
    std::array<Joint, 2> joints;
    int n = jointsFromName(j, joints);
    if (n == 0) return cur.fail("key", "unknown joint \"" + j + "\"");
    if (!cur.vec3(j, v)) return false;
    Quat q = quatFromEuler(v);
    c.tracks[index(joints[0])].push_back({t, q});
    // A limb name without a side keys both limbs, the second with the mirrored rotation.
    if (n == 2) c.tracks[index(joints[1])].push_back({t, mirrorRotation(q)});
  }
  return true;
}

bool parseGaitLine(Cursor& cur, Clip& out) {
  std::string name;
  if (!cur.word("gait", name)) return false;
  GaitParams p;
  struct Field {
    const char* word;
    float* value;
  };
  // Maps each word to a field of the local `p`; a new gait parameter needs a row here to be
  // readable from text.
  const Field fields[] = {{"length", &p.length}, {"stride", &p.stride}, {"knee", &p.knee},
                          {"kneeBase", &p.kneeBase}, {"arm", &p.arm}, {"elbow", &p.elbow},
                          {"bob", &p.bob}, {"lean", &p.lean}, {"twist", &p.twist}, {"lift", &p.lift}};
  while (!cur.done()) {
    std::string w = cur.next().text;
    const Field* f = nullptr;
    for (const auto& x : fields)
      if (w == x.word) f = &x;
    if (!f) return cur.fail("gait", "unknown word \"" + w + "\"");
    if (!cur.number(w, *f->value)) return false;
  }
  if (p.length <= 0) return cur.fail("length", "must be above 0");
  out = makeGait(name, p);
  return true;
}

}  // namespace

bool parseClipSet(const std::string& text, const std::string& file, ClipSet& out, std::string& error) {
  std::vector<Line> lines;
  if (!detail::tokenize(text, file, lines, error)) return false;
  out.clips.clear();
  std::vector<int> clipLines;
  for (const Line& line : lines) {
    Cursor cur(line, file);
    std::string head = cur.next().text;
    bool ok = true;
    if (head == "clip" || head == "gait") {
      Clip c;
      ok = head == "clip" ? parseClipLine(cur, c) : parseGaitLine(cur, c);
      // Must run before the clip is added, or it would find itself.
      if (ok && out.find(c.name)) ok = cur.fail(head, "a clip named \"" + c.name + "\" already exists");
      if (ok) {
        out.clips.push_back(std::move(c));
        // Grows in step with `out.clips`, so a problem found in the finishing pass can name the
        // line where its clip began.
        clipLines.push_back(line.number);
      }
    } else if (head == "key") {
      if (out.clips.empty()) ok = cur.fail("key", "comes before any clip");
      else ok = parseKeyLine(cur, out.clips.back());
    } else {
      ok = cur.fail("line", "unknown statement \"" + head + "\"");
    }
    if (!ok) {
      error = cur.error();
      return false;
    }
  }
  for (size_t i = 0; i < out.clips.size(); ++i) {
    std::string problem;
    if (!out.clips[i].finish(problem)) {
      error = detail::formatError(file, clipLines[i], "key", "clip \"" + out.clips[i].name + "\": " + problem);
      return false;
    }
  }
  return true;
}

std::shared_ptr<ClipSet> loadClipSet(const std::string& contentDir, const std::string& name, std::string& error) {
  std::string path = contentDir + "/animators/" + name + ".clips";
  return detail::loadTextAsset<ClipSet>(path, name, error, [&](const std::string& text, ClipSet& set) {
    return parseClipSet(text, path, set, error);
  });
}

}  // namespace engine::anim
