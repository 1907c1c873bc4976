#pragma once
// Scene and prefab files: the parsed form, before anything is built.
//
// A scene file (content/scenes/NAME.scene) is a list of objects; a prefab file
// (content/prefabs/NAME.prefab) holds exactly one. `#` starts a comment.
//
//   include "missions/m01.scene"              # more roots, from content/scenes/
//   object "Hero" tag="Player" layer="Body" active=true prefab="Hero"
//     position 0 1 0                          # local; also: rotation (Euler degrees), scale
//     component MoveBehaviour
//       walkSpeed = 0.15                      # int, float, bool: 3  0.5  true
//       hint = "Find the key"                 # text
//       offset = 0 1.5 -3                     # vector: two or three numbers
//       tint = 1 0 0 1                        # colour: four numbers, or #ff8800 / #ff8800cc
//       target = @"Canvas/HUD/Arrow"          # object (or its component, by field type)
//       nothing = none                        # empty reference
//       spawn = "Guard"                       # prefab or asset, by name
//       onClick = [@GameManager -> OnTapPause, @Panel -> SetActive(false)]
//       speeds = [1, 2, 3]                    # arrays may span lines
//     end
//     object "Child" ... end                  # children nest
//     child "Body/Head" active=false ... end  # prefab instances: edit a descendant
//   end
//
// References in a scene are paths from the scene's roots; in a prefab, from the prefab's
// root ("." is the root itself). Inside a prefab instance block of a scene, references
// are scene paths again.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct ValueDesc {
  enum class Type { Number, Bool, Text, Numbers, Color, Ref, None, Array, Call, Word };
  Type type = Type::None;
  double number = 0;
  bool isInteger = false;
  bool boolean = false;
  std::string text;                // Text, Word, Ref path, Call operation
  std::vector<double> numbers;     // Numbers (2..4), Color (4)
  std::vector<ValueDesc> items;    // Array; Call argument (0 or 1 item)
  std::string callPath;            // Call target path
  int line = 0;
};

struct FieldDesc {
  std::string name;
  ValueDesc value;
  int line = 0;
};

struct ComponentDesc {
  std::string type;
  std::vector<FieldDesc> fields;
  int line = 0;
};

struct ObjectDesc {
  std::string name;
  std::optional<std::string> tag, layer;
  std::optional<bool> active;
  std::string prefab;            // instance of this prefab, if set
  std::optional<Vec3> position, rotation, scale;
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
  std::vector<ObjectDesc> edits;  // `child "path"` blocks of a prefab instance; name = path
  std::string file;
  int line = 0;
};

struct SceneDesc {
  std::string name;
  std::string file;
  std::vector<ObjectDesc> roots;
};

struct Prefab {
  std::string name;
  ObjectDesc root;
};

struct ParseError {
  std::string message;  // "file:line: what"
};

// What one load may ask for. Real content stays far below every bound; past one the load
// fails with a message instead of exhausting the stack or the memory.
struct LoadLimits {
  size_t maxObjects = 200000;  // objects one load creates, includes and prefabs expanded
  int maxNesting = 100;        // objects, lists and call arguments inside one another
  int maxIncludeDepth = 32;    // length of an include chain that repeats no file
  size_t maxIncludes = 10000;  // include statements one load follows
  int maxPrefabDepth = 16;     // prefab instances inside prefab instances
};

// Pure text → description; no engine state, safe on a loading thread.
// `includeRoot` is where `include` paths start (the scenes folder of the content folder);
// an include may not leave the content folder, and an include chain may not repeat a file.
bool parseSceneText(const std::string& text, const std::string& file, const std::string& includeRoot,
                    SceneDesc& out, ParseError& error, const LoadLimits& limits = {});
bool parseSceneFile(const std::string& path, const std::string& includeRoot, SceneDesc& out, ParseError& error,
                    const LoadLimits& limits = {});
bool parsePrefabFile(const std::string& path, const std::string& name, Prefab& out, ParseError& error,
                     const LoadLimits& limits = {});

// Every prefab a description names, loaded recursively from `prefabDir` into `out`
// (names already in `out` are not read again). A prefab name may not leave `prefabDir`'s
// content folder.
bool collectPrefabs(const std::vector<ObjectDesc>& roots, const std::string& prefabDir,
                    std::map<std::string, std::shared_ptr<const Prefab>>& out, ParseError& error,
                    const LoadLimits& limits = {});

// True when `relative`, taken from `folder` (a folder directly inside the content folder,
// e.g. "scenes"), would point outside the content folder.
bool leavesContentFolder(const std::string& folder, const std::string& relative);

}  // namespace engine
