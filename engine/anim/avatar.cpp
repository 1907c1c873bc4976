/*
 * Turns the text of a figure file into an avatar whose lengths are already scaled, and derives
 * sizes from such data. Statements are read in order: joint offsets go straight into the output,
 * while parts are gathered aside and copied over once the statements and joints have passed their
 * checks. A limb name without a side produces two entries, the second mirrored. Parsing stops at
 * the first error and returns false, with the output possibly half filled, so callers should use
 * it only on success.
 */
#include "engine/anim/avatar.h"

#include <algorithm>
#include <map>

#include "engine/anim/text_reader.h"

namespace engine::anim {
namespace {

struct MeshUnit {
  const char* name;
  Vec3 extent;  // of the primitive at scale 1
};
// The primitives' sizes at scale 1 (engine/render/mesh.h).
constexpr MeshUnit kMeshes[] = {
    {"cube", {1, 1, 1}},     {"sphere", {1, 1, 1}}, {"capsule", {1, 2, 1}},
    {"cylinder", {1, 2, 1}}, {"plane", {10, 1, 10}}, {"quad", {1, 1, 1}},
};

const MeshUnit* findMesh(std::string_view n) {
  for (const auto& m : kMeshes)
    if (n == m.name) return &m;
  return nullptr;
}

}  // namespace

// Divides per axis. A capsule is 2 tall at scale 1, so a size of 0.11 0.3 0.11 gives the scale
// 0.11 0.15 0.11. An unknown mesh counts as a unit cube.
Vec3 meshScaleFor(const std::string& mesh, Vec3 size) {
  const MeshUnit* m = findMesh(mesh);
  return m ? size / m->extent : size;
}

float Avatar::height() const {
  // World height of each joint at rest, then the top of each part.
  std::array<Vec3, kJointCount> at{};
  for (size_t j = 0; j < kJointCount; ++j) {
    Joint p = jointParent(static_cast<Joint>(j));
    // Needs parents to come before their children in joint order, since a parent's height is read
    // in the same pass. The top joint is its own parent and adds nothing.
    at[j] = offsets[j] + (j == index(p) ? Vec3(0) : at[index(p)]);
  }
  float top = 0;
  // A joint at 1.05 with a part centred 0.22 above it and 0.44 tall reaches 1.49. Part rotation is
  // ignored, and the result is never below 0.
  for (const auto& part : parts) top = std::max(top, at[index(part.joint)].y + part.position.y + part.size.y * 0.5f);
  return top;
}

bool parseAvatar(const std::string& text, const std::string& file, Avatar& out, std::string& error) {
  using detail::Cursor;
  std::vector<detail::Line> lines;
  if (!detail::tokenize(text, file, lines, error)) return false;
  std::map<std::string, Color> colours;
  // Records which joints were stated, because a zero offset is a legal value and cannot mean
  // "missing".
  std::array<bool, kJointCount> given{};
  std::array<int, kJointCount> jointLine{};
  float scale = 1;
  // Negative means no `motion` statement was read; a stated value must be above 0.
  float motion = -1;
  bool sawJointOrPart = false;
  int lastLine = 1;
  std::vector<std::pair<AvatarPart, int>> parts;  // unscaled, with the line they came from

  // Tries a hex value first, then the names declared so far, so a `colour` statement must come
  // before the parts that use it.
  auto colourValue = [&](Cursor& cur, Color& c) {
    std::string v;
    if (!cur.word("colour", v)) return false;
    if (detail::parseHexColor(v, c)) return true;
    auto it = colours.find(v);
    if (it == colours.end()) return cur.fail("colour", "no colour named \"" + v + "\"");
    c = it->second;
    return true;
  };

  for (const auto& line : lines) {
    lastLine = line.number;
    Cursor cur(line, file);
    std::string head = cur.next().text;
    bool ok = true;
    if (head == "scale") {
      ok = cur.number("scale", scale);
      // Offsets are multiplied as they are read, so a scale arriving later would miss the earlier
      // ones.
      if (ok && sawJointOrPart) ok = cur.fail("scale", "must come before joints and parts");
      if (ok && scale <= 0) ok = cur.fail("scale", "must be above 0");
    } else if (head == "motion") {
      ok = cur.number("motion", motion);
      if (ok && motion <= 0) ok = cur.fail("motion", "must be above 0");
    } else if (head == "colour") {
      std::string name, v;
      Color c;
      ok = cur.word("colour", name) && cur.word("colour", v);
      if (ok && !detail::parseHexColor(v, c)) ok = cur.fail("colour", "expected #rrggbb or #rrggbbaa, found \"" + v + "\"");
      if (ok) colours[name] = c;
    } else if (head == "joint") {
      sawJointOrPart = true;
      std::string name;
      Vec3 v;
      ok = cur.word("joint", name) && cur.vec3("joint", v);
      std::array<Joint, 2> joints;
      int n = ok ? jointsFromName(name, joints) : 0;
      if (ok && n == 0) ok = cur.fail("joint", "unknown joint \"" + name + "\"");
      for (int k = 0; ok && k < n; ++k) {
        Joint j = joints[size_t(k)];
        // The first joint takes the offset as written and the second its mirror. A repeated joint
        // line overwrites the earlier one.
        out.offsets[index(j)] = (k == 0 ? v : mirrorOffset(v)) * scale;
        given[index(j)] = true;
        jointLine[index(j)] = line.number;
      }
    } else if (head == "part") {
      sawJointOrPart = true;
      AvatarPart p;
      std::string joint;
      ok = cur.word("part", joint) && cur.word("part mesh", p.mesh) && cur.vec3("part size", p.size);
      std::array<Joint, 2> joints;
      int n = ok ? jointsFromName(joint, joints) : 0;
      if (ok && n == 0) ok = cur.fail("part", "unknown joint \"" + joint + "\"");
      if (ok && !findMesh(p.mesh)) ok = cur.fail("part mesh", "unknown mesh \"" + p.mesh + "\"");
      // Default name, set before the option loop so that `name` can replace it.
      p.name = p.mesh;
      while (ok && !cur.done()) {
        std::string w = cur.next().text;
        if (w == "at") ok = cur.vec3("at", p.position);
        else if (w == "turn") ok = cur.vec3("turn", p.rotation);
        else if (w == "colour") ok = colourValue(cur, p.color);
        else if (w == "material") ok = cur.word("material", p.material);
        else if (w == "name") ok = cur.word("name", p.name);
        else if (w == "noshadow") p.castShadows = false;
        else ok = cur.fail("part", "unknown word \"" + w + "\"");
      }
      if (ok && (p.size.x <= 0 || p.size.y <= 0 || p.size.z <= 0)) ok = cur.fail("part size", "must be above 0");
      for (int k = 0; ok && k < n; ++k) {
        AvatarPart q = p;
        q.joint = joints[size_t(k)];
        if (k == 1) {
          q.position = mirrorOffset(q.position);
          // Mirroring left to right keeps the turn about x and reverses those about y and z: 10 20
          // 30 becomes 10 -20 -30.
          q.rotation = Vec3(q.rotation.x, -q.rotation.y, -q.rotation.z);
        }
        parts.emplace_back(std::move(q), line.number);
      }
    } else {
      ok = cur.fail("line", "unknown statement \"" + head + "\"");
    }
    if (!ok) {
      error = cur.error();
      return false;
    }
  }
  for (size_t j = 0; j < kJointCount; ++j)
    if (!given[j]) {
      // A missing joint has no line of its own, so the last statement's line is reported.
      error = detail::formatError(file, lastLine, "joint", std::string("no offset for ") + jointName(static_cast<Joint>(j)));
      return false;
    }
  if (parts.empty()) {
    error = detail::formatError(file, lastLine, "part", "the figure has no parts");
    return false;
  }
  out.scale = scale;
  out.parts.clear();
  for (auto& [p, n] : parts) {
    // Only lengths are scaled; rotations stay as written.
    p.size *= scale;
    p.position *= scale;
    out.parts.push_back(std::move(p));
  }
  // The pelvis offset is already scaled here: height 0.95 at scale 2 gives 1.9 / 0.95 = 2. A
  // stated motion factor is used as is, without the scale.
  out.motionScale = motion > 0 ? motion : out.offsets[index(Joint::Pelvis)].y / 0.95f;
  // Only the derived factor can fail this, so the error points at the pelvis line.
  if (out.motionScale <= 0) {
    error = detail::formatError(file, jointLine[index(Joint::Pelvis)], "joint", "the pelvis must sit above the root");
    return false;
  }
  return true;
}

std::shared_ptr<Avatar> loadAvatar(const std::string& contentDir, const std::string& name, std::string& error) {
  std::string path = contentDir + "/figures/" + name + ".figure";
  return detail::loadTextAsset<Avatar>(path, name, error, [&](const std::string& text, Avatar& a) {
    return parseAvatar(text, path, a, error);
  });
}

}  // namespace engine::anim
