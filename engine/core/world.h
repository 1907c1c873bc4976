#pragma once
// The world: every live object, the frame loop, time, delayed calls, sequences and
// scenes. One world per process in the game; tests make their own.
//
// A frame, top to bottom (World::frame):
//   1. clocks advance (the frame time is capped at the maximum frame time)
//   2. a requested scene switch is taken: the old scene's objects are disabled and
//      destroyed, their delayed calls and sequences dropped; the new scene comes to life
//   3. first-frame calls (onStart) of everything created since the last frame
//   4. systems' frameStart (input is read here, so fixed steps see this frame's input)
//   5. fixed steps on the scaled clock (none at time scale 0); each: fixedUpdate hooks,
//      then systems' physicsStep (the physics step and its contact/trigger events)
//   6. update hooks (components of one type run together, types in the order they
//      first appeared; within a type, creation order)
//   7. delayed calls and sequence steps that fell due, in due order
//   8. systems' animate (animation, navigation agents)
//   9. lateUpdate hooks (cameras)
//  10. onGui hooks, then systems' render
//  11. destroys queued during the frame are carried out
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"

namespace engine {

class World;

// Engine modules plug into the frame through systems (physics, animation, rendering).
class System {
 public:
  virtual ~System() = default;
  virtual void frameStart(World&) {}
  virtual void physicsStep(World&, float /*dt*/) {}
  virtual void animate(World&, float /*dt*/) {}
  virtual void render(World&) {}
  // A picture is about to be drawn: work put off while nothing was drawn catches up.
  virtual void beforePicture(World&) {}
  // The scene's objects are about to be destroyed / the new scene is alive.
  virtual void sceneWillUnload(World&) {}
  virtual void sceneLoaded(World&) {}
};

// Loads an asset of one type by name; empty result with `error` set when it cannot.
using AssetLoader = std::function<std::shared_ptr<Asset>(const std::string& name, std::string& error)>;

class AssetLibrary {
 public:
  static AssetLibrary& global();
  void addLoader(const std::string& type, AssetLoader loader);
  bool hasLoader(const std::string& type) const;
  // Cached by (type, name).
  std::shared_ptr<Asset> load(const std::string& type, const std::string& name, std::string& error);
  // Like load, for code (not scene files): a failure is logged once per name.
  template <class T>
  AssetRef<T> get(const std::string& name) {
    std::string e;
    auto a = load(T::kAssetType, name, e);
    if (!a) reportOnce(T::kAssetType, name, e);
    return AssetRef<T>{std::dynamic_pointer_cast<T>(a)};
  }
  void clearCache() { cache_.clear(); }

 private:
  void reportOnce(const std::string& type, const std::string& name, const std::string& error);
  std::map<std::string, bool> reported_;
  std::map<std::string, AssetLoader> loaders_;
  std::map<std::string, std::shared_ptr<Asset>> cache_;
};

// A background scene load. Progress runs 0..1; the switch happens at the start of the
// frame after the file is read.
struct AsyncSceneLoad {
  std::string scene;
  float progress = 0;
  bool done = false;
  bool failed = false;
};

struct WorldConfig {
  std::string contentDir = IRONHOLD_SOURCE_CONTENT;
  uint64_t seed = 1;
  // Background loads switch at the first frame after they were asked for, waiting for
  // the loading thread if need be: headless runs on a virtual clock stay repeatable.
  bool deterministicLoads = false;
  // Bounds on one scene load or prefab instance (the object cap is the game's setting
  // "content.max_objects_per_load").
  LoadLimits limits;
};

// Components to visit for one hook, grouped by type (types in the order they first
// appeared, each group in creation order), so consecutive calls share a target.
class HookList {
 public:
  void add(Component* c);
  // Visits the entries present when the pass began; entries added meanwhile wait.
  template <class Visit>
  void run(Visit visit) {
    const size_t groups = groups_.size();
    for (size_t g = 0; g < groups; ++g) {
      const size_t n = groups_[g].items.size();
      Component* const* items = groups_[g].items.data();
      for (size_t i = 0; i < n; ++i) {
        // Components live apart on the heap: ask for the next ones early.
        if (i + 8 < n) __builtin_prefetch(items[i + 8]);
        visit(items[i]);
        items = groups_[g].items.data();  // a hook may have grown the list
      }
    }
  }
  void compact();  // drops destroyed components
  size_t size() const;

 private:
  struct Group {
    const TypeInfo* type;
    std::vector<Component*> items;
  };
  std::vector<Group> groups_;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the running game (or test) made last.
  static World* current();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  const std::string& contentDir() const { return config_.contentDir; }

  // ---- objects ----
  // A new, active object: alive at once (root, or under `parent`).
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Copies an object and its subtree ("Name(Clone)"); references inside the copied
  // subtree point at the copies, others are kept.
  GameObject* instantiate(GameObject& original, GameObject* parent = nullptr);
  GameObject* instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  // Builds a prefab ("Name(Clone)"); nullptr and one log line if it cannot be built.
  GameObject* instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  std::shared_ptr<const Prefab> loadPrefab(const std::string& name, std::string* error = nullptr);

  // At the end of this frame, or after `seconds` of game time.
  void destroy(GameObject* object, float seconds = 0);
  void destroy(Component* component);
  // Now: hooks run and handles empty at once; memory goes at the end of the frame.
  void destroyImmediate(GameObject* object);
  // Survives scene switches (moved to the root).
  void makePersistent(GameObject* object);

  // Active objects only. `name` may be a path "Canvas/HUD/Pause" from a root.
  GameObject* find(std::string_view name) const;
  // First / all active objects with the tag, in creation order.
  GameObject* findWithTag(std::string_view tag) const;
  void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  // First component of the type in the scene, then among persistent objects, depth
  // first in creation order; an active one if there is one.
  Component* findComponent(const TypeInfo& type) const;
  template <class T>
  T* findComponent(bool includeInactive = false) const;
  // Root objects of the scene, then persistent roots, in creation order.
  const std::vector<GameObject*>& sceneRoots() const { return roots_; }
  const std::vector<GameObject*>& persistentRoots() const { return persistentRoots_; }
  size_t objectCount() const { return objectCount_; }
  // Bumped whenever an object joins, leaves or moves in the hierarchy, turns active or
  // inactive, changes layer, or gains, loses, enables or disables a component: what mirrors the
  // hierarchy (the UI's layout) tells from it that none of that changed.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }

  // ---- the frame ----
  void frame(float unscaledDeltaTime);
  void quit();  // onQuit on every live component, then quitRequested() is true
  bool quitRequested() const { return quit_; }

  void addSystem(System* system);
  void removeSystem(System* system);
  // Every system's beforePicture, then the calls put off until a picture; a renderer
  // calls it before it draws.
  void preparePicture();
  // Work nothing reads but pictures: `call` runs on `who` now when the last frame ended
  // in a picture (a window draws every frame), else once before the next picture, if
  // `who` still lives then. `waiting` (the caller's) is true while it is put off.
  void forPictures(Component& who, bool& waiting, void (*call)(Component&));
  // The last frame (or this one) ended in a picture: a window draws every frame.
  bool pictureLastFrame() const { return pictureFrame_ && pictureFrame_ + 1 >= time_.frame_; }
  // Services by type. Game code asks for them every frame: each type has its own slot,
  // numbered the first time the type is asked for, so a lookup is an index.
  template <class T>
  T* service() const {
    const size_t slot = serviceSlot<std::remove_cv_t<T>>();
    return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
  }
  template <class T>
  void setService(T* s) {
    const size_t slot = serviceSlot<std::remove_cv_t<T>>();
    if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
    services_[slot] = s;
  }

  // ---- scenes ----
  // Reads content/build_order.txt (one scene name a line). Done by the constructor.
  bool loadBuildOrder();
  const std::vector<std::string>& buildOrder() const { return buildOrder_; }
  int buildIndexOf(std::string_view scene) const;
  // Switch requests, taken at the start of the next frame.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  std::shared_ptr<const AsyncSceneLoad> loadSceneAsync(std::string_view name);
  // Loads now (tests, start-up). A bad file leaves the current scene as it is and
  // writes one log line naming file, line, object and field; returns false.
  bool loadSceneNow(std::string_view name);
  bool loadSceneFromText(std::string_view name, const std::string& text, const std::string& file);
  const std::string& activeSceneName() const { return activeScene_; }
  int activeSceneIndex() const { return buildIndexOf(activeScene_); }
  const std::string& lastLoadError() const { return lastError_; }
  // Frames whose start switched scenes, for tests and the runner.
  uint64_t sceneSwitchCount() const { return sceneSwitches_; }
  // False from the moment a scene is built until the first-frame calls (onStart) of its
  // first frame have run: a component enabled while its scene comes to life can put off
  // work that needs the others started.
  bool sceneStarted() const { return sceneStarted_; }

  // ---- delayed calls and sequences (Component::invoke / startSequence use these) ----
  void invoke(Component& target, const OpInfo& op, float seconds);
  void startSequence(Component& owner, Sequence sequence);
  void stopSequences(Component& owner);
  size_t pendingCallCount() const { return calls_.size(); }
  size_t runningSequenceCount() const;

  // Calls an operation by name on an object, from a button, an event or a script;
  // goes to the event log with `source`.
  int callOperation(GameObject& target, std::string_view op, const Value& arg, std::string_view source);
  int callBinding(const CallBinding& binding, std::string_view source);

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneBuilder;

  struct PendingCall {
    double due;
    uint64_t order;
    Ref<Component> target;
    const OpInfo* op;
    Ref<GameObject> destroyTarget;  // a timed destroy instead of a call
  };
  struct RunningSequence {
    Ref<Component> owner;
    Sequence::Handle handle;
    uint32_t epoch;
    double wakeGame = 0;
    double wakeReal = 0;
    uint64_t wakeFrame = 0;
  };

  GameObject* newObject(std::string name);
  // Brings a built subtree into the world: registers, then (if active) onCreate/onEnable.
  void adopt(GameObject* root, GameObject* parent);
  void registerTree(GameObject* o);
  void registerComponentHooks(Component& c);
  void activateTrees(const std::vector<GameObject*>& roots);
  void componentBecameLive(Component& c);  // list + start queue
  void teardown(GameObject* o);            // hooks + handles; memory stays
  void teardownComponent(Component& c);
  void unlinkFromTags(GameObject* o);
  void detach(GameObject* o);
  void destroyRoots(std::vector<GameObject*>& list);  // every root in `list`, in one sweep
  void flushDestroys();
  void compactHookLists();
  void runStarts();
  void runDue();
  void runSequences();
  bool resumeSequence(RunningSequence& s);  // false when it has ended
  void takeSceneSwitch();
  bool switchTo(const std::string& name, const SceneDesc* desc,
                const std::map<std::string, std::shared_ptr<const Prefab>>* prefabs);
  void unloadScene();
  void dropDeadWork();
  void hierarchyChanged() { ++hierarchyVersion_; }

  WorldConfig config_;
  Time time_;
  Random random_;
  bool quit_ = false;

  std::vector<GameObject*> roots_;
  std::vector<GameObject*> persistentRoots_;
  std::vector<GameObject*> graveyard_;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<std::pair<Ref<GameObject>, Ref<Component>>> pendingComponentDestroy_;
  std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
  size_t objectCount_ = 0;
  uint64_t hierarchyVersion_ = 0;
  uint64_t nextSerial_ = 1;
  uint64_t pictureFrame_ = 0;  // the frame whose end the last picture showed (0: none yet)
  struct PictureCall {
    Ref<Component> who;
    bool* waiting;
    void (*call)(Component&);
  };
  std::vector<PictureCall> pictureCalls_;

  HookList updateList_, lateList_, fixedList_, guiList_;
  bool listsDirty_ = false;
  bool bulkUnload_ = false;
  std::vector<Ref<Component>> startQueue_;

  std::vector<PendingCall> calls_;  // min-heap on (due, order)
  uint64_t callOrder_ = 0;
  std::vector<RunningSequence> sequences_;

  std::vector<System*> systems_;
  static size_t newServiceSlot();
  template <class T>
  static size_t serviceSlot() {
    static const size_t slot = newServiceSlot();
    return slot;
  }
  std::vector<void*> services_;

  std::vector<std::string> buildOrder_;
  std::string activeScene_;
  std::string requestedScene_;
  std::shared_ptr<AsyncSceneLoad> asyncLoad_;
  struct AsyncResult;
  std::shared_ptr<AsyncResult> asyncResult_;
  std::string lastError_;
  uint64_t sceneSwitches_ = 0;
  bool sceneStarted_ = false;
  std::map<std::string, std::shared_ptr<const Prefab>> prefabs_;
};

template <class T>
T* World::findComponent(bool includeInactive) const {
  T* inactive = nullptr;
  auto walk = [&](auto&& self, GameObject* o) -> T* {
    for (auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && !o->destroyed()) {
        if (o->activeInHierarchy()) return t;
        if (!inactive) inactive = t;
      }
    for (auto* ch : o->children())
      if (T* t = self(self, ch)) return t;
    return nullptr;
  };
  for (auto* list : {&roots_, &persistentRoots_})
    for (auto* r : *list)
      if (T* t = walk(walk, r)) return t;
  return includeInactive ? inactive : nullptr;
}

}  // namespace engine
