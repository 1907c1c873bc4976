#pragma once
// Components: the game's behaviour, attached to objects.
//
// Hooks, as the world calls them. Override only what you need: a type that does not
// override update/lateUpdate/fixedUpdate/onGui is never visited for them.
//   onCreate()        once, the first time the object is active in the hierarchy (at scene
//                     load, before any onStart of that scene); singletons register here.
//   onEnable()        each time the component becomes enabled and its object active.
//   onDisable()       each time either stops being true; also before onDestroy.
//   onStart()         once, at the start of the first frame after creation, before the
//                     first update; only while enabled.
//   fixedUpdate()     every fixed step (0.02 s of game time), before the physics step.
//   update()          every frame, while enabled and active.
//   lateUpdate()      every frame after update, delayed calls, sequences and animation.
//   onGui()           every frame after lateUpdate (immediate-mode drawing).
//   onContactEnter/Exit(contact)   after a physics step, solid colliders touching.
//   onTriggerEnter/Stay/Exit(other) after a physics step, trigger volumes.
//   onQuit()          the application is quitting (before the scene is torn down).
//   onDestroy()       the component or its object is destroyed (after onDisable).
// Hooks may create, activate, deactivate and destroy objects freely: destroys are
// queued, and objects made during a pass join the lists for the next pass.
#include <memory>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/reflect.h"
#include "engine/core/sequence.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Contact;

#define IH_COMPONENT(Type)                          \
 public:                                            \
  static constexpr const char* kTypeName = #Type;   \
  static void describe(::engine::TypeBuilder<Type>& t);

class Component : public Referable {
 public:
  Component() = default;
  ~Component() override;

  GameObject& object() const { return *object_; }
  Transform& transform() const { return *transform_; }
  World& world() const { return *world_; }
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  // Enabling or disabling one component calls its onEnable/onDisable as needed.
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  // Gets per-frame hooks: live and past its first frame.
  bool ticking() const { return live_ && started_; }

  // Calls `operation` (one of this component's own) after `seconds` of game time.
  // Never cancelled; dropped if this component is destroyed first.
  void invoke(std::string_view operation, float seconds);
  // Starts a sequence: by the name of a Sequence operation, or directly.
  void startSequence(std::string_view operation);
  void startSequence(Sequence sequence);
  // Ends every sequence this component started.
  void stopAllSequences();

  // ---- hooks ----
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onGui() {}
  virtual void onContactEnter(const Contact&) {}
  virtual void onContactExit(const Contact&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onQuit() {}
  virtual void onDestroy() {}

 private:
  friend class GameObject;
  friend class World;
  friend class SceneBuilder;
  GameObject* object_ = nullptr;
  Transform* transform_ = nullptr;  // the object's, kept here so reading it is inline
  World* world_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;      // onCreate ran
  bool live_ = false;         // onEnable ran without a matching onDisable
  bool started_ = false;      // onStart ran
  bool startQueued_ = false;  // waiting in the world's start queue
  bool destroyed_ = false;
  uint32_t sequenceEpoch_ = 0;  // bumped by stopAllSequences
};

}  // namespace engine
