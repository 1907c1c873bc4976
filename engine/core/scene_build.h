#pragma once
// Turns parsed scene and prefab descriptions into objects, without bringing them to
// life: nothing is registered with the world and no hook runs until the caller adopts
// the result, so a failure part-way leaves no trace (the staging objects are deleted).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_file.h"

namespace engine {

class World;
class GameObject;

class SceneBuilder {
 public:
  SceneBuilder(World& world, const std::map<std::string, std::shared_ptr<const Prefab>>& prefabs,
               const LoadLimits& limits = {});
  ~SceneBuilder();  // deletes whatever was built and not taken

  // A whole scene: roots in file order.
  bool buildScene(const SceneDesc& scene);
  // One prefab instance as a root, references relative to the instance.
  GameObject* buildPrefab(const Prefab& prefab);

  // Hands over the built roots (the builder forgets them).
  std::vector<GameObject*> take();
  const std::string& error() const { return error_; }

 private:
  struct Pending;
  GameObject* buildObject(const ObjectDesc& d, GameObject* parent, GameObject* scopeRoot, int prefabDepth);
  bool applyComponentDesc(GameObject& o, const ComponentDesc& cd, const std::string& file, GameObject* scopeRoot);
  bool applyHeader(GameObject& o, const ObjectDesc& d);
  bool assignFields();
  bool fail(const std::string& file, int line, const GameObject* o, const std::string& what);
  GameObject* resolvePath(const std::string& path, GameObject* scopeRoot) const;

  World& world_;
  const std::map<std::string, std::shared_ptr<const Prefab>>& prefabs_;
  LoadLimits limits_;
  size_t built_ = 0;
  std::vector<GameObject*> roots_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::string error_;
};

}  // namespace engine
