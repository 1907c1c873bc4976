/*
 * Runs the game world: it owns the object trees, drives each frame, and builds, switches and
 * destroys scenes. New trees pass through registerTree and activateTrees, which fire onCreate and
 * onEnable and queue onStart for runStarts. Destruction goes the other way in stages: requests are
 * queued, teardown fires the hooks, and flushDestroys frees the memory at the end of the frame.
 * Delayed calls and sequences refer to their targets through Ref and are dropped once the target
 * is gone. Scene requests wait for takeSceneSwitch at the start of a frame, ahead of that frame's
 * hooks.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <unordered_set>

#include "engine/core/events.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_build.h"

namespace engine {

namespace {
World* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-6;

// The standard heap functions keep the greatest element in front, so comparing by "later" puts the
// earliest call there. Equal times fall back to the order of asking: of two calls due at 2.0 with
// orders 5 and 7, 5 runs first.
bool laterCall(const auto& a, const auto& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.order > b.order;
}
}  // namespace

// ---- Time ----

void Time::setTimeScale(float s) {
  if (s < 0) s = 0;
  // Setting the scale it already has leaves no event in the log.
  if (s == scale_) return;
  scale_ = s;
  char buf[48];
  std::snprintf(buf, sizeof buf, "\"scale\":%g", double(s));
  EventLog::global().record("timescale", buf);
}

// ---- Assets ----

AssetLibrary& AssetLibrary::global() {
  static AssetLibrary a;
  return a;
}
void AssetLibrary::addLoader(const std::string& type, AssetLoader loader) { loaders_[type] = std::move(loader); }
bool AssetLibrary::hasLoader(const std::string& type) const { return loaders_.count(type) != 0; }

std::shared_ptr<Asset> AssetLibrary::load(const std::string& type, const std::string& name, std::string& error) {
  // Type and name together form the key, so assets of two types may share a name.
  std::string key = type + "/" + name;
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  auto l = loaders_.find(type);
  if (l == loaders_.end()) {
    error = "no loader for assets of type " + type;
    return nullptr;
  }
  // Every loader reads from a folder of the content folder: a name may not lead out of it.
  if (leavesContentFolder("assets", name)) {
    error = "asset name '" + name + "' leaves the content folder";
    return nullptr;
  }
  // Only a successful load reaches the cache. A failed one runs the loader again on the next
  // request, which is why reportOnce keeps its own record of what has been logged.
  auto asset = l->second(name, error);
  if (!asset) {
    if (error.empty()) error = "no " + type + " named '" + name + "'";
    return nullptr;
  }
  if (asset->name.empty()) asset->name = name;
  cache_[key] = asset;
  return asset;
}

void AssetLibrary::reportOnce(const std::string& type, const std::string& name, const std::string& error) {
  if (reported_[type + "/" + name]) return;
  reported_[type + "/" + name] = true;
  logLine("asset ", type, " '", name, "': ", error);
}

// ---- World: life ----

struct World::AsyncResult {
  // While the future is pending, the loading thread fills desc, prefabs and error. The world reads
  // them only after the future is ready, so they need no lock.
  std::future<bool> future;
  SceneDesc desc;
  std::map<std::string, std::shared_ptr<const Prefab>> prefabs;
  ParseError error;
  std::shared_ptr<AsyncSceneLoad> status;
};

World::World(WorldConfig config) : config_(std::move(config)), random_(config_.seed) {
  g_current = this;
  calls_.reserve(16384);
  sequences_.reserve(1024);
  startQueue_.reserve(4096);
  pictureCalls_.reserve(64);
  Layers::global().loadFile(config_.contentDir + "/layers.txt");
  loadBuildOrder();
}

World::~World() {
  // The loading thread writes into asyncResult_ through a raw pointer, so it has to finish before
  // the members go.
  if (asyncResult_ && asyncResult_->future.valid()) asyncResult_->future.wait();
  bulkUnload_ = true;  // no tag list outlives the world
  for (auto* list : {&roots_, &persistentRoots_}) destroyRoots(*list);
  // A coroutine handle does not free its frame by itself. Destroying it here also runs the
  // destructors of the sequence's locals.
  for (auto& s : sequences_)
    if (s.handle) s.handle.destroy();
  sequences_.clear();
  for (GameObject* o : graveyard_) delete o;
  graveyard_.clear();
  // A newer world may have become the current one meanwhile; its pointer is left alone.
  if (g_current == this) g_current = nullptr;
}

size_t World::newServiceSlot() {
  static std::atomic<size_t> next{0};  // a loading thread may ask for a service first
  return next++;
}

World* World::current() { return g_current; }

GameObject* World::newObject(std::string name) {
  auto* o = new GameObject(*this);
  o->name_ = std::move(name);
  o->serial_ = nextSerial_++;
  return o;
}

GameObject* World::createObject(std::string name, GameObject* parent) {
  GameObject* o = newObject(std::move(name));
  // A parent that is already destroyed counts as none, so the new object becomes a root instead of
  // joining a dying tree.
  if (parent && parent->destroyed_) parent = nullptr;
  if (parent) o->persistent_ = parent->persistent_;
  o->setParentRaw(parent, SIZE_MAX);
  adopt(o, parent);
  return o;
}

void World::registerComponentHooks(Component& c) {
  uint32_t h = c.type_->hooks;
  if (h & kHookUpdate) updateList_.add(&c);
  if (h & kHookLateUpdate) lateList_.add(&c);
  if (h & kHookFixedUpdate) fixedList_.add(&c);
  if (h & kHookGui) guiList_.add(&c);
}

void World::registerTree(GameObject* o) {
  o->inScene_ = true;
  ++objectCount_;
  // Each tag list stays sorted by serial, which unlinkFromTags relies on for its binary search and
  // findWithTag for returning the oldest active match. With serials 3, 7 and 9 in the list, a
  // re-tagged object with serial 5 goes between 3 and 7.
  auto& tagList = tagged_[o->tag_];
  // Serials grow, so appending keeps creation order except for re-tagged objects.
  if (tagList.empty() || tagList.back()->serial_ < o->serial_) tagList.push_back(o);
  else tagList.insert(std::lower_bound(tagList.begin(), tagList.end(), o,
                                       [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; }),
                      o);
  for (auto& c : o->components_) registerComponentHooks(*c);
  for (GameObject* ch : o->children_) registerTree(ch);
}

void World::activateTrees(const std::vector<GameObject*>& roots) {
  // Every onCreate of the batch runs before any onEnable, so singletons registered on
  // creation are there for everyone's onEnable and onStart.
  hierarchyChanged();
  // Parents come before children in this list, and inactive branches are left out along with
  // everything below them. They get no onCreate now. All active flags are set before the first
  // hook runs, so an onCreate can already find the other objects of the batch.
  std::vector<GameObject*> order;
  auto collect = [&](auto&& self, GameObject* o, bool parentActive) -> void {
    bool active = parentActive && o->activeSelf_;
    if (!active) return;
    o->activeInHierarchy_ = true;
    order.push_back(o);
    for (GameObject* ch : o->children_) self(self, ch, true);
  };
  for (GameObject* r : roots) collect(collect, r, r->parent_ ? r->parent_->activeInHierarchy_ : true);
  for (GameObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // The state is checked again for each component because an earlier onCreate may have
      // destroyed it or switched its object off. The loop goes by index and rereads the size, so
      // components added by a hook are visited too.
      if (!c.destroyed_ && !c.created_ && o->activeInHierarchy_) {
        c.created_ = true;
        c.onCreate();
      }
    }
  for (GameObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // created_ is not tested, but live_ is: a component that already became live during the
      // first pass does not get a second onEnable.
      if (!c.destroyed_ && c.enabled_ && !c.live_ && o->activeInHierarchy_ && !o->destroyed_) componentBecameLive(c);
    }
}

void World::adopt(GameObject* root, GameObject* /*parent*/) {
  registerTree(root);
  activateTrees({root});
}

void World::componentBecameLive(Component& c) {
  c.live_ = true;
  c.onEnable();
  // onEnable may have destroyed the component, hence the last test. startQueued_ prevents a second
  // entry when a component is disabled and enabled again before its first onStart.
  if (!c.started_ && !c.startQueued_ && !c.destroyed_) {
    c.startQueued_ = true;
    startQueue_.push_back(Ref<Component>(&c));
  }
}

// ---- World: instantiate ----

namespace {
// Pairs each source object and component with its copy, so that references inside the copied tree
// can be redirected once the whole tree exists.
struct CloneMap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::vector<std::pair<Component*, Component*>> components;
};
}  // namespace

GameObject* World::instantiate(GameObject& original, GameObject* parent) {
  return instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

GameObject* World::instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  if (original.destroyed_) return nullptr;
  CloneMap map;
  std::function<GameObject*(GameObject&)> clone = [&](GameObject& src) -> GameObject* {
    GameObject* o = newObject(src.name_);
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.localPos_ = src.transform_.localPos_;
    o->transform_.localRot_ = src.transform_.localRot_;
    o->transform_.localScale_ = src.transform_.localScale_;
    map.objects[&src] = o;
    for (auto& sc : src.components_) {
      if (sc->destroyed_) continue;
      Component* dc = o->addComponent(*sc->type_);
      if (!dc) continue;
      dc->enabled_ = sc->enabled_;
      // Static fields are shared by the type and need no copy. The others are copied as they are,
      // so at this point a reference still points into the original tree.
      for (auto& f : sc->type_->fields)
        if (!f.isStatic) {
          f.copy(f.address(dc), f.address(sc.get()));
          if (f.written) f.written(*dc);
        }
      map.components.push_back({sc.get(), dc});
    }
    for (GameObject* ch : src.children_) {
      if (ch->destroyed_) continue;
      GameObject* cc = clone(*ch);
      cc->parent_ = o;
      o->children_.push_back(cc);
    }
    return o;
  };
  GameObject* root = clone(original);
  root->name_ += "(Clone)";
  // References into the copied subtree follow the copy.
  auto remap = [&](const Value& v, Value& out) -> bool {
    // Returns true only if the reference leads into the copied tree. If an Enemy refers to its own
    // child Gun, the copy refers to the new Gun; a reference to a Player outside the tree fails
    // the lookup and stays as copied.
    if (v.kind == ValueKind::Object && v.object) {
      auto it = map.objects.find(v.object.get());
      if (it == map.objects.end()) return false;
      out = Value::ofObject(it->second);
      return true;
    }
    if (v.kind == ValueKind::Component && v.component) {
      for (auto& [s, d] : map.components)
        if (s == v.component.get()) {
          out = v;
          out.component = Ref<Component>(d);
          return true;
        }
    }
    return false;
  };
  // This has to wait until cloning is complete, since a component may refer to an object that is
  // copied after it. Arrays are redirected element by element.
  for (auto& [sc, dc] : map.components)
    for (auto& f : dc->type_->fields) {
      if (f.isStatic || (f.kind != ValueKind::Object && f.kind != ValueKind::Component)) continue;
      void* p = f.address(dc);
      std::string err;
      size_t n = f.isArray ? f.size(p) : 1;
      for (size_t i = 0; i < n; ++i) {
        void* e = f.isArray ? f.element(p, i) : p;
        Value out;
        if (remap(f.get(f, e), out) && f.set(f, e, out, err) && f.written) f.written(*dc);
      }
    }
  if (parent && parent->destroyed_) parent = nullptr;
  if (parent) root->persistent_ = parent->persistent_;
  root->setParentRaw(parent, SIZE_MAX);
  root->transform_.markDirty();
  root->transform_.setPositionAndRotation(position, rotation);
  // Hooks fire only here, when fields, references, parent and pose are in place, so onCreate sees
  // the finished copy.
  adopt(root, parent);
  return root;
}

std::shared_ptr<const Prefab> World::loadPrefab(const std::string& name, std::string* error) {
  if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
  // collectPrefabs takes object descriptions, so a stand-alone description that names only this
  // prefab is enough to load it.
  ObjectDesc probe;
  probe.prefab = name;
  ParseError pe;
  if (!collectPrefabs({probe}, config_.contentDir + "/prefabs", prefabs_, pe, config_.limits)) {
    if (error) *error = pe.message;
    logLine(pe.message);
    return nullptr;
  }
  return prefabs_[name];
}

GameObject* World::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent) {
  // Nested prefabs must be known before building.
  ParseError pe;
  if (!collectPrefabs({prefab.root}, config_.contentDir + "/prefabs", prefabs_, pe, config_.limits)) {
    logLine(pe.message);
    return nullptr;
  }
  SceneBuilder b(*this, prefabs_, config_.limits);
  GameObject* root = b.buildPrefab(prefab);
  if (!root) {
    logLine(b.error());
    return nullptr;
  }
  // Takes the finished tree out of the builder's hands. The returned list is not needed because
  // root is already known.
  b.take();
  root->name_ = prefab.root.name + "(Clone)";
  if (parent && parent->destroyed_) parent = nullptr;
  if (parent) root->persistent_ = parent->persistent_;
  root->setParentRaw(parent, SIZE_MAX);
  root->transform_.markDirty();
  root->transform_.setPositionAndRotation(position, rotation);
  adopt(root, parent);
  return root;
}

// ---- World: destroy ----

void World::destroy(GameObject* object, float seconds) {
  if (!object || object->destroyed_) return;
  if (seconds > 0) {
    // The entry holds a Ref, not a plain pointer, so an object that is destroyed earlier by other
    // means leaves nothing to do when the time comes.
    calls_.push_back({time_.time_ + seconds, callOrder_++, {}, nullptr, Ref<GameObject>(object)});
    std::push_heap(calls_.begin(), calls_.end(), [](auto& a, auto& b) { return laterCall(a, b); });
    return;
  }
  // Without a delay the object still lives until flushDestroys at the end of the frame, so code
  // that runs later in this frame can go on using it.
  pendingDestroy_.push_back(Ref<GameObject>(object));
}

void World::destroy(Component* component) {
  if (!component || component->destroyed_) return;
  // The owner is kept as well because flushDestroys must erase the component from the owner's list
  // after the component has been torn down.
  pendingComponentDestroy_.push_back({Ref<GameObject>(component->object_), Ref<Component>(component)});
}

void World::teardownComponent(Component& c) {
  if (c.destroyed_) return;
  hierarchyChanged();
  if (c.live_) {
    c.live_ = false;
    c.onDisable();
  }
  // A component whose object was never active has had no onCreate, so it gets no onDestroy either.
  if (c.created_) c.onDestroy();
  c.destroyed_ = true;
  c.retire();
  // The hook lists still hold plain pointers to this component. The flag makes compactHookLists
  // remove them before the memory is freed.
  listsDirty_ = true;
}

void World::teardown(GameObject* o) {
  // Disable the whole subtree first, then destroy it: onDestroy may still look at siblings.
  hierarchyChanged();
  std::vector<GameObject*> order;
  auto collect = [&](auto&& self, GameObject* x) -> void {
    if (x->destroyed_) return;
    order.push_back(x);
    for (GameObject* ch : x->children_) self(self, ch);
  };
  collect(collect, o);
  for (GameObject* x : order)
    for (size_t i = 0; i < x->components_.size(); ++i) {
      Component& c = *x->components_[i];
      if (c.live_) {
        c.live_ = false;
        c.onDisable();
      }
    }
  for (GameObject* x : order) {
    x->activeInHierarchy_ = false;
    for (size_t i = 0; i < x->components_.size(); ++i) teardownComponent(*x->components_[i]);
  }
  // Objects are marked only after every onDestroy of the subtree has run, so during those hooks
  // the subtree's objects do not yet count as destroyed. The test skips an object that a hook
  // destroyed on its own in the meantime.
  for (GameObject* x : order) {
    if (x->destroyed_) continue;
    x->destroyed_ = true;
    if (x->inScene_) {
      // During a bulk unload the tag lists are cleaned in one sweep by unloadScene, which saves a
      // search and an erase per object.
      if (!bulkUnload_) unlinkFromTags(x);
      --objectCount_;
    }
    x->retire();
  }
}

void World::unlinkFromTags(GameObject* o) {
  auto it = tagged_.find(o->tag_);
  if (it == tagged_.end()) return;
  auto& v = it->second;
  // Sorted by serial: find by halving.
  auto at = std::lower_bound(v.begin(), v.end(), o, [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
  // If the object is not where its serial puts it, the whole list is searched, so no pointer to it
  // stays behind.
  if (at != v.end() && *at == o) v.erase(at);
  else v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

void World::detach(GameObject* o) {
  hierarchyChanged();
  // A root sits in one of two lists, chosen by its persistent_ flag, so the flag must still match
  // the list when this runs.
  auto& list = o->parent_ ? o->parent_->children_ : (o->persistent_ ? persistentRoots_ : roots_);
  list.erase(std::remove(list.begin(), list.end(), o), list.end());
  o->parent_ = nullptr;
}

void World::destroyImmediate(GameObject* o) {
  if (!o || o->destroyed_) return;
  teardown(o);
  detach(o);
  // The memory stays valid until flushDestroys, because callers further up the stack may still be
  // holding the plain pointer.
  graveyard_.push_back(o);
}

void World::destroyRoots(std::vector<GameObject*>& list) {
  // Detaching root by root would search the list each time; sweep it once instead. Roots
  // that onDestroy destroys or creates meanwhile are handled by the usual path.
  std::vector<GameObject*> copy = list;
  for (GameObject* o : copy)
    if (!o->destroyed_) teardown(o);
  // stable_partition keeps the survivors in order and leaves the dead pointers intact in the tail,
  // from where they move to the graveyard. remove_if would leave unspecified values there.
  auto dead = std::stable_partition(list.begin(), list.end(), [](GameObject* o) { return !o->destroyed_; });
  for (auto it = dead; it != list.end(); ++it) graveyard_.push_back(*it);
  list.erase(dead, list.end());
}

void World::makePersistent(GameObject* o) {
  if (!o || o->destroyed_) return;
  GameObject* r = o->root();
  if (r->persistent_) return;
  // Detaching has to come before marking: detach picks the root list by persistent_, and with the
  // flag already set it would search the wrong one.
  detach(r);
  std::function<void(GameObject*)> mark = [&](GameObject* x) {
    x->persistent_ = true;
    for (GameObject* ch : x->children_) mark(ch);
  };
  mark(r);
  persistentRoots_.push_back(r);
}

void World::compactHookLists() {
  if (!listsDirty_) return;
  for (auto* list : {&updateList_, &lateList_, &fixedList_, &guiList_}) list->compact();
  listsDirty_ = false;
}

void World::flushDestroys() {
  // The loop rereads the size each time, so objects that an onDestroy hands to destroy() are still
  // handled in this flush.
  for (size_t i = 0; i < pendingDestroy_.size(); ++i)
    if (GameObject* o = pendingDestroy_[i].get()) destroyImmediate(o);
  pendingDestroy_.clear();
  std::vector<GameObject*> owners;
  for (size_t i = 0; i < pendingComponentDestroy_.size(); ++i) {
    auto [owner, comp] = pendingComponentDestroy_[i];
    if (Component* c = comp.get()) {
      teardownComponent(*c);
      if (GameObject* o = owner.get()) owners.push_back(o);
    }
  }
  pendingComponentDestroy_.clear();
  // Dead components must leave the hook lists before the lines below free them; compact() reads
  // destroyed() through the stored pointers.
  compactHookLists();
  if (!owners.empty()) hierarchyChanged();
  for (GameObject* o : owners)
    o->components_.erase(std::remove_if(o->components_.begin(), o->components_.end(),
                                        [](auto& c) { return c->destroyed_; }),
                         o->components_.end());
  for (GameObject* o : graveyard_) delete o;
  graveyard_.clear();
}

// ---- World: finds ----

GameObject* World::find(std::string_view name) const {
  size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    // For "Canvas/Panel/Button" the first part is "Canvas" and findChild looks for "Panel/Button"
    // below it. If that fails, the search goes on with the next active root of the same name.
    std::string_view first = name.substr(0, slash);
    for (auto* list : {&roots_, &persistentRoots_})
      for (GameObject* r : *list)
        if (r->name_ == first && r->activeInHierarchy_)
          if (GameObject* o = r->findChild(name.substr(slash + 1)); o && o->activeInHierarchy_) return o;
    return nullptr;
  }
  // A plain recursive lambda: finds run in game code every frame and must not allocate.
  auto walk = [&](auto&& self, GameObject* o) -> GameObject* {
    // An inactive object hides its whole subtree, so the walk stops here. Scene roots are searched
    // before persistent ones, and the first match in depth-first order wins.
    if (!o->activeInHierarchy_) return nullptr;
    if (o->name_ == name) return o;
    for (GameObject* ch : o->children_)
      if (GameObject* f = self(self, ch)) return f;
    return nullptr;
  };
  for (auto* list : {&roots_, &persistentRoots_})
    for (GameObject* r : *list)
      if (GameObject* f = walk(walk, r)) return f;
  return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
  auto it = tagged_.find(std::string(tag));
  if (it == tagged_.end()) return nullptr;
  // The list is in creation order, so the oldest active object with the tag is returned.
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) return o;
  return nullptr;
}

void World::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  auto it = tagged_.find(std::string(tag));
  if (it == tagged_.end()) return;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) out.push_back(o);
}

Component* World::findComponent(const TypeInfo& type) const {
  Component* inactive = nullptr;
  auto walk = [&](auto&& self, GameObject* o) -> Component* {
    for (auto& c : o->components_)
      if (!c->destroyed_ && type.isInstance && type.isInstance(c.get())) {
        if (o->activeInHierarchy_) return c.get();
        // The first match on an inactive object is only remembered. It is returned if the whole
        // search finds none on an active object.
        if (!inactive) inactive = c.get();
      }
    for (GameObject* ch : o->children_)
      if (Component* f = self(self, ch)) return f;
    return nullptr;
  };
  for (auto* list : {&roots_, &persistentRoots_})
    for (GameObject* r : *list)
      if (Component* f = walk(walk, r)) return f;
  return inactive;
}

// ---- World: the frame ----

void World::addSystem(System* s) {
  // Adding a system twice has no effect. Systems are called in the order they were added, at each
  // stage of the frame.
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void World::removeSystem(System* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }
void World::preparePicture() {
  pictureFrame_ = std::max<uint64_t>(time_.frame_, 1);
  for (System* s : systems_) s->beforePicture(*this);
  // The waiting flag is touched only if the component still exists. It is cleared before the call,
  // so the component can ask again from inside it.
  for (size_t i = 0; i < pictureCalls_.size(); ++i)
    if (Component* c = pictureCalls_[i].who.get()) {
      *pictureCalls_[i].waiting = false;
      pictureCalls_[i].call(*c);
    }
  pictureCalls_.clear();
}

void World::forPictures(Component& who, bool& waiting, void (*call)(Component&)) {
  if (pictureLastFrame()) {
    call(who);
  } else if (!waiting) {
    // The flag keeps a component that asks repeatedly between two pictures down to one entry.
    waiting = true;
    pictureCalls_.push_back({Ref<Component>(&who), &waiting, call});
  }
}

void HookList::add(Component* c) {
  // Components are grouped by type, and groups stay in the order in which their types were first
  // added. Hooks therefore run type by type, not in plain creation order.
  for (auto& g : groups_)
    if (g.type == &c->type()) {
      g.items.push_back(c);
      return;
    }
  groups_.push_back({&c->type(), {}});
  groups_.back().items.reserve(64);
  groups_.back().items.push_back(c);
}

void HookList::compact() {
  for (auto& g : groups_)
    g.items.erase(std::remove_if(g.items.begin(), g.items.end(), [](Component* c) { return c->destroyed(); }),
                  g.items.end());
}

size_t HookList::size() const {
  size_t n = 0;
  for (auto& g : groups_) n += g.items.size();
  return n;
}

void World::runStarts() {
  // Components that become live during an onStart are appended to this queue and started in the
  // same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    c->startQueued_ = false;
    // A component disabled since it was queued is skipped without being marked as started, so
    // componentBecameLive queues it again when it is next enabled.
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->onStart();
    }
  }
  startQueue_.clear();
}

void World::invoke(Component& target, const OpInfo& op, float seconds) {
  // A negative delay counts as zero. The order number breaks ties and also lets runDue tell calls
  // made during its own pass from older ones.
  calls_.push_back({time_.time_ + std::max(0.f, seconds), callOrder_++, Ref<Component>(&target), &op, {}});
  std::push_heap(calls_.begin(), calls_.end(), [](auto& a, auto& b) { return laterCall(a, b); });
}

void World::runDue() {
  // Calls made while this pass runs wait for the next frame, even with no delay.
  const uint64_t before = callOrder_;
  auto cmp = [](auto& a, auto& b) { return laterCall(a, b); };
  // The small tolerance absorbs rounding in the summed clock: a call due at 2.0000005 runs in the
  // frame whose time is 2.0.
  while (!calls_.empty() && calls_.front().due <= time_.time_ + kTimeEpsilon && calls_.front().order < before) {
    std::pop_heap(calls_.begin(), calls_.end(), cmp);
    // The entry is moved out before it runs, because the operation may push new calls and
    // reallocate the vector.
    PendingCall call = std::move(calls_.back());
    calls_.pop_back();
    // This only queues the object; flushDestroys removes it at the end of the same frame.
    if (call.destroyTarget) {
      destroy(call.destroyTarget.get());
    } else if (Component* c = call.target.get()) {
      call.op->call(*c, {});
    }
  }
}

size_t World::runningSequenceCount() const {
  size_t n = 0;
  for (auto& s : sequences_)
    if (s.handle && s.owner && s.owner->sequenceEpoch_ == s.epoch) ++n;
  return n;
}

bool World::resumeSequence(RunningSequence& s) {
  s.handle.resume();
  Component* owner = s.owner.get();
  // The body may have finished, destroyed its owner or stopped its own sequences. In each case it
  // is suspended again by now, which is what makes destroying the frame legal.
  if (s.handle.done() || !owner || owner->sequenceEpoch_ != s.epoch) {
    s.handle.destroy();
    s.handle = {};
    return false;
  }
  auto& p = s.handle.promise();
  switch (p.waitKind) {
    case WaitKind::Seconds: s.wakeGame = time_.time_ + p.waitAmount; s.wakeReal = -1; s.wakeFrame = 0; break;
    case WaitKind::RealSeconds: s.wakeReal = time_.unscaledTime_ + p.waitAmount; s.wakeGame = -1; s.wakeFrame = 0; break;
    default:
      // At least one frame ahead, so the result is never 0, the value that marks "not waiting for
      // a frame". Exactly one of the three wake fields is meant to decide, and the other two are
      // reset.
      s.wakeFrame = time_.frame_ + uint64_t(std::max(1.f, p.waitAmount));
      s.wakeGame = -1;
      s.wakeReal = -1;
  }
  return true;
}

void World::startSequence(Component& owner, Sequence sequence) {
  if (owner.destroyed_) return;
  // The epoch is noted before the body first runs, so a sequence that stops its owner's sequences
  // in its first stretch ends itself as well.
  RunningSequence s{Ref<Component>(&owner), sequence.release(), owner.sequenceEpoch_};
  if (!s.handle) return;
  // The body runs up to its first wait right here. One that ends without waiting is already
  // destroyed and gets no entry.
  if (resumeSequence(s)) sequences_.push_back(s);
}

// Only a counter changes, so this may be called from inside a running sequence, whose frame must
// not be destroyed while it executes. Entries with the old epoch are removed later, while
// sequences started after this call carry the new one and run on.
void World::stopSequences(Component& owner) { ++owner.sequenceEpoch_; }

void World::runSequences() {
  // Sequences started during this pass have already run to their first wait. Fixing the count
  // leaves them alone until the next frame's pass.
  const size_t n = sequences_.size();
  bool ended = false;
  for (size_t i = 0; i < n; ++i) {
    RunningSequence s = sequences_[i];
    if (!s.handle) continue;
    Component* owner = s.owner.get();
    if (!owner || owner->sequenceEpoch_ != s.epoch) {
      s.handle.destroy();
      sequences_[i].handle = {};
      ended = true;
      continue;
    }
    // A frame wait is tested first, then game time, then real time, following the fields
    // resumeSequence filled in. At time scale 0 time_ stands still, so a game-time wait does not
    // advance while a real-time one does.
    bool due = s.wakeFrame ? time_.frame_ >= s.wakeFrame
               : s.wakeGame >= 0 ? time_.time_ + kTimeEpsilon >= s.wakeGame
                                 : time_.unscaledTime_ + kTimeEpsilon >= s.wakeReal;
    if (!due) continue;
    if (!resumeSequence(s)) ended = true;
    sequences_[i] = s;  // the vector may have grown meanwhile; the index still holds
  }
  if (ended)
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](auto& s) { return !s.handle; }),
                     sequences_.end());
}

void World::dropDeadWork() {
  // An entry uses either destroyTarget or target. When the one in use is dead, both read as empty
  // and the entry goes.
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [](auto& c) { return c.destroyTarget ? !c.destroyTarget : !c.target; }),
               calls_.end());
  // Erasing from the middle breaks the heap order that runDue depends on, so the heap is rebuilt.
  std::make_heap(calls_.begin(), calls_.end(), [](auto& a, auto& b) { return laterCall(a, b); });
  for (auto& s : sequences_)
    if (s.handle && (!s.owner || s.owner->sequenceEpoch_ != s.epoch)) {
      s.handle.destroy();
      s.handle = {};
    }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](auto& s) { return !s.handle; }),
                   sequences_.end());
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), [](auto& r) { return !r; }),
                    startQueue_.end());
}

void World::frame(float unscaledDeltaTime) {
  // 1. clocks
  float dtu = std::clamp(unscaledDeltaTime, 0.f, time_.maxDelta_);
  // With the default maximum of 1/3 s, a hitch of 2 s advances the clocks by only 1/3 s. The limit
  // applies before the time scale does.
  time_.unscaledDelta_ = dtu;
  time_.delta_ = dtu * time_.scale_;
  time_.time_ += time_.delta_;
  time_.unscaledTime_ += dtu;
  // Clocks and frame number advance before any game code runs, and the event log gets them next,
  // so events of this frame carry its own number and time.
  ++time_.frame_;
  EventLog::global().setClock(time_.frame_, time_.time_);

  // 2. scene switch
  takeSceneSwitch();
  // 3. first frames
  runStarts();
  // Starts follow the scene switch directly, so components of a new scene get onStart before their
  // first update.
  sceneStarted_ = true;
  // 4. input and other per-frame starts
  for (System* s : systems_) s->frameStart(*this);
  // 5. fixed steps on the scaled clock
  time_.fixedAccumulator_ += time_.delta_;
  int steps = 0;
  // With the defaults this is int(0.333 / 0.02) + 2 = 18 steps, which bounds the work of one frame
  // when the time scale is high.
  const int maxSteps = int(time_.maxDelta_ / time_.fixedDelta_) + 2;
  // Time that does not fill a step is carried over: a frame of 0.05 s with steps of 0.02 s runs
  // two steps and leaves 0.01 s for the next frame.
  while (time_.fixedAccumulator_ + kTimeEpsilon >= time_.fixedDelta_ && steps < maxSteps) {
    time_.fixedAccumulator_ -= time_.fixedDelta_;
    ++steps;
    time_.inFixed_ = true;
    fixedList_.run([](Component* c) { if (c->ticking()) c->fixedUpdate(); });
    for (System* s : systems_) s->physicsStep(*this, time_.fixedDelta_);
    time_.inFixed_ = false;
  }
  // When the cap is hit, the backlog is dropped. At scale 2 a 1/3 s frame asks for about 33 steps,
  // runs 18 and forgets the rest, so slow frames do not pile up.
  if (steps == maxSteps) time_.fixedAccumulator_ = 0;
  // 6. update
  updateList_.run([](Component* c) { if (c->ticking()) c->update(); });
  // 7. delayed calls and sequences
  runDue();
  runSequences();
  // 8. animation, navigation
  for (System* s : systems_) s->animate(*this, time_.delta_);
  // 9. cameras
  lateList_.run([](Component* c) { if (c->ticking()) c->lateUpdate(); });
  // 10. GUI and drawing
  guiList_.run([](Component* c) { if (c->ticking()) c->onGui(); });
  for (System* s : systems_) s->render(*this);
  // 11. destroys
  flushDestroys();
}

void World::quit() {
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (o->components_[i]->live_) o->components_[i]->onQuit();
    for (size_t i = 0; i < o->children_.size(); ++i) walk(o->children_[i]);
  };
  for (auto* list : {&roots_, &persistentRoots_}) {
    // The root list is copied because an onQuit may create or destroy roots. Nothing is torn down
    // here; only live components are told.
    std::vector<GameObject*> copy = *list;
    for (GameObject* r : copy)
      if (!r->destroyed_) walk(r);
  }
  quit_ = true;
  EventLog::global().record("quit");
}

int World::callOperation(GameObject& target, std::string_view op, const Value& arg, std::string_view source) {
  // The event is written before the operation runs, so it stands ahead of the events the operation
  // causes. The text is built only while a log is open.
  if (EventLog::global().isOpen()) {
    std::string fields = "\"object\":" + EventLog::quote(target.path()) + ",\"op\":" + EventLog::quote(op) +
                         ",\"source\":" + EventLog::quote(source);
    if (arg.kind != ValueKind::None) fields += ",\"arg\":" + EventLog::quote(arg.describe());
    EventLog::global().record("call", fields);
  }
  int n = target.sendOperation(op, arg);
  if (n == 0) logLine("call: no component of '", target.name(), "' has operation '", op, "'");
  return n;
}

int World::callBinding(const CallBinding& b, std::string_view source) {
  GameObject* t = b.target.get();
  // A binding whose target is gone does nothing and, unlike an unknown operation, logs nothing.
  if (!t) return 0;
  return callOperation(*t, b.operation, b.argument, source);
}

// ---- World: scenes ----

bool World::loadBuildOrder() {
  buildOrder_.clear();
  std::ifstream in(config_.contentDir + "/build_order.txt");
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Skipped lines take no index: "# menus", "Menu", an empty line and "Level1" give Menu index 0
    // and Level1 index 1.
    if (line.empty() || line[0] == '#') continue;
    buildOrder_.push_back(line);
  }
  return true;
}

int World::buildIndexOf(std::string_view scene) const {
  for (size_t i = 0; i < buildOrder_.size(); ++i)
    if (buildOrder_[i] == scene) return int(i);
  return -1;
}

// Only notes the name; the switch happens in takeSceneSwitch in a later frame step, so the calling
// component is not destroyed under its own feet. A second request before then replaces the first.
void World::loadScene(std::string_view name) { requestedScene_ = std::string(name); }

void World::loadScene(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildOrder_.size()) {
    logLine("loadScene: build index ", buildIndex, " is outside the build order (", buildOrder_.size(), " scenes)");
    return;
  }
  requestedScene_ = buildOrder_[size_t(buildIndex)];
}

std::shared_ptr<const AsyncSceneLoad> World::loadSceneAsync(std::string_view name) {
  auto r = std::make_shared<AsyncResult>();
  r->status = std::make_shared<AsyncSceneLoad>();
  r->status->scene = std::string(name);
  r->prefabs = prefabs_;  // a copy the loading thread may extend
  std::string scenes = config_.contentDir + "/scenes/";
  std::string prefabDir = config_.contentDir + "/prefabs";
  AsyncResult* raw = r.get();
  LoadLimits limits = config_.limits;
  // The thread only reads files into descriptions. Game objects are built by switchTo on the
  // thread that runs the frame, because the world's lists have no locks.
  r->future = std::async(std::launch::async, [raw, scenes, prefabDir, limits]() {
    bool ok = parseSceneFile(scenes + raw->status->scene + ".scene", scenes, raw->desc, raw->error, limits);
    raw->status->progress = 0.5f;
    if (ok) ok = collectPrefabs(raw->desc.roots, prefabDir, raw->prefabs, raw->error, limits);
    raw->status->progress = 0.9f;
    return ok;
  });
  asyncResult_ = r;
  return r->status;
}

void World::takeSceneSwitch() {
  // Waiting here makes the switch fall in the same frame on every run, however long the files take
  // to read.
  if (asyncResult_ && asyncResult_->future.valid() && config_.deterministicLoads) asyncResult_->future.wait();
  if (asyncResult_ && asyncResult_->future.valid() &&
      asyncResult_->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    // The result is taken out before the switch, so a loadSceneAsync call from the new scene's
    // onCreate can store its own without being wiped here.
    auto r = asyncResult_;
    asyncResult_.reset();
    bool ok = r->future.get();
    if (ok) {
      // emplace keeps a prefab that is already known, so it is not swapped for the copy the thread
      // worked with.
      for (auto& [n, p] : r->prefabs) prefabs_.emplace(n, p);
      ok = switchTo(r->status->scene, &r->desc, &prefabs_);
    } else {
      lastError_ = r->error.message;
      logLine(lastError_);
    }
    r->status->progress = 1;
    r->status->done = true;
    r->status->failed = !ok;
    requestedScene_.clear();
    return;
  }
  if (!requestedScene_.empty()) {
    std::string name = std::move(requestedScene_);
    // Cleared before loading, so a loadScene call from the new scene's onCreate survives and is
    // carried out in the next frame.
    requestedScene_.clear();
    loadSceneNow(name);
  }
}

bool World::loadSceneNow(std::string_view nameView) {
  std::string name(nameView);
  std::string scenes = config_.contentDir + "/scenes/";
  SceneDesc desc;
  ParseError err;
  // Parsing and prefab loading finish before the running scene is touched; on failure it simply
  // stays.
  if (!parseSceneFile(scenes + name + ".scene", scenes, desc, err, config_.limits) ||
      !collectPrefabs(desc.roots, config_.contentDir + "/prefabs", prefabs_, err, config_.limits)) {
    lastError_ = err.message;
    logLine(lastError_);
    return false;
  }
  return switchTo(name, &desc, &prefabs_);
}

bool World::loadSceneFromText(std::string_view name, const std::string& text, const std::string& file) {
  SceneDesc desc;
  ParseError err;
  std::string scenes = config_.contentDir + "/scenes/";
  if (!parseSceneText(text, file, scenes, desc, err, config_.limits) ||
      !collectPrefabs(desc.roots, config_.contentDir + "/prefabs", prefabs_, err, config_.limits)) {
    lastError_ = err.message;
    logLine(lastError_);
    return false;
  }
  return switchTo(std::string(name), &desc, &prefabs_);
}

void World::unloadScene() {
  // Tag lists are swept once at the end instead of per object.
  bulkUnload_ = true;
  // Only scene roots go; persistent ones stay, together with their delayed calls and sequences.
  destroyRoots(roots_);
  bulkUnload_ = false;
  // The sweep reads destroyed() through the stored pointers, so it must come before flushDestroys
  // deletes the objects.
  for (auto& [tag, list] : tagged_)
    list.erase(std::remove_if(list.begin(), list.end(), [](GameObject* o) { return o->destroyed(); }), list.end());
  flushDestroys();
  dropDeadWork();
}

bool World::switchTo(const std::string& name, const SceneDesc* desc,
                     const std::map<std::string, std::shared_ptr<const Prefab>>* prefabs) {
  SceneBuilder builder(*this, *prefabs, config_.limits);
  // The new scene is built while the old one is still whole, so a failed build returns with the
  // old scene running.
  if (!builder.buildScene(*desc)) {
    lastError_ = builder.error();
    logLine(lastError_);
    return false;
  }
  std::vector<GameObject*> roots = builder.take();
  for (System* s : systems_) s->sceneWillUnload(*this);
  unloadScene();
  activeScene_ = name;
  ++sceneSwitches_;
  sceneStarted_ = false;
  lastError_.clear();
  EventLog::global().record("scene", "\"scene\":" + EventLog::quote(name) + ",\"index\":" +
                                         std::to_string(buildIndexOf(name)));
  // The whole scene is attached and entered in the tag lists first. Activation follows in one
  // batch, so every onCreate of the scene precedes its first onEnable.
  for (GameObject* r : roots) {
    r->setParentRaw(nullptr, SIZE_MAX);
    registerTree(r);
  }
  activateTrees(roots);
  for (System* s : systems_) s->sceneLoaded(*this);
  return true;
}

}  // namespace engine
