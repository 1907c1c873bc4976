/*
 * Runs a world's animators once a frame and decides which of them also work out a pose. Animators
 * sit in a list of references that add fills and remove empties in place; animate walks it, then
 * closes the gaps. Poses skipped there are caught up in beforePicture. install keeps one system
 * per world in a process-wide map and sets the asset loaders, and uninstall takes the system out
 * before destroying it.
 */
#include "engine/anim/anim.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/anim/figure.h"
#include "engine/core/module_support.h"
#include "engine/core/object.h"

namespace engine::anim {

AnimationSystem::AnimationSystem() { animators_.reserve(kReserve); }

void AnimationSystem::add(Animator& a) {
  // Adding twice must not list an animator twice, or it would advance twice a frame.
  for (const auto& r : animators_)
    if (r.get() == &a) return;
  animators_.emplace_back(&a);
}

void AnimationSystem::remove(Animator& a) {
  // Emptied in place: the list may be being walked (an event disabling an animator).
  for (auto& r : animators_)
    if (r.get() == &a) r.reset();
}

void AnimationSystem::setFocus(Ref<GameObject> focus, float fullRateRadius) {
  focus_ = focus;
  fullRateRadius_ = fullRateRadius;
}

void AnimationSystem::animate(World& world, float dt) {
  // If a picture was drawn last frame, the focus is ignored and everyone is posed.
  const GameObject* focus = world.pictureLastFrame() ? nullptr : focus_.get();
  const Vec3 at = focus ? focus->transform().position() : Vec3(0);
  const float near2 = fullRateRadius_ * fullRateRadius_;
  ++frame_;
  // Animators enabled during the walk wait for the next frame.
  const size_t n = animators_.size();
  // Turns go by list index: when frame_ is 7, indices 2, 5 and 8 have theirs, since 7 + 2 divides
  // by 3.
  for (size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i].get();
    if (!a) continue;
    // The far ones take turns, so that each frame poses about as many.
    bool pose = !focus || (frame_ + unsigned(i)) % kFarStride == 0 ||
                (a->poseIsRead() && glm::length2(a->transform().position() - at) <= near2);
    // Called even when pose is false, so time moves on for animators that skip their pose.
    a->advance(dt, pose);
  }
  // Compacting waits until the walk is over, because indices must hold still during it.
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
                   animators_.end());
}

void AnimationSystem::beforePicture(World&) {
  for (const auto& r : animators_)
    if (Animator* a = r.get(); a && a->poseBehind_) a->poseNow();
}

void registerTypes(TypeRegistry& registry) {
  registry.add<Animator>();
  registry.add<Figure>();
}

namespace {

std::map<World*, std::unique_ptr<AnimationSystem>>& systems() {
  static std::map<World*, std::unique_ptr<AnimationSystem>> s;
  return s;
}

std::shared_ptr<ClipSet> clipsThroughLibrary(void*, const std::string& name, std::string& error) {
  return std::dynamic_pointer_cast<ClipSet>(AssetLibrary::global().load(ClipSet::kAssetType, name, error));
}

}  // namespace

AnimationSystem& install(World& world) {
  auto& all = systems();
  auto& slot = all[&world];
  // A slot left by a destroyed world at the same address is replaced.
  if (!slot || world.service<AnimationSystem>() != slot.get()) {
    // The old system must leave the world before the next line frees it.
    if (slot) world.removeSystem(slot.get());
    slot = std::make_unique<AnimationSystem>();
    world.addSystem(slot.get());
    world.setService<AnimationSystem>(slot.get());
    // Animators enabled before the system was there join it now.
    forEachLiveComponent<Animator>(world, [&](Animator& a) { slot->add(a); });
  }

  std::string dir = world.contentDir();
  AssetLibrary& lib = AssetLibrary::global();
  // The folder is captured by value, so the loader does not depend on the world staying alive.
  lib.addLoader(ClipSet::kAssetType, [dir](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
    return loadClipSet(dir, name, error);
  });
  lib.addLoader(AnimatorController::kAssetType, [dir](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
    return loadController(dir, name, error, &clipsThroughLibrary, nullptr);
  });
  lib.addLoader(Avatar::kAssetType, [dir](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
    return loadAvatar(dir, name, error);
  });
  return *slot;
}

void uninstall(World& world) {
  auto& all = systems();
  auto it = all.find(&world);
  if (it == all.end()) return;
  // The world holds a bare pointer, so it lets go before erase destroys the system.
  world.removeSystem(it->second.get());
  if (world.service<AnimationSystem>() == it->second.get()) world.setService<AnimationSystem>(nullptr);
  all.erase(it);
}

}  // namespace engine::anim
