#pragma once
// ShooterHealth: the armed guards' health, a bar whose fill runs from 1 to 0, lowered
// by a fifth per hit in single precision — five hits leave a sliver above 0, the sixth
// defeats. It sits on the guard's root next to its ShooterControler (armed chaser) or
// EnemyShoot (stationary shooter) of game/enemies, whose onHit and Die it runs by name.
//
//   EnemyHealth   one hit, from a contact with or a trigger entry of anything tagged
//                 "Hit" (one striking collider that meets several of the guard's
//                 colliders in one frame is one hit), or from a blast by name. Ignored while the hero is 15 m or
//                 more away. While the hero is giant one hit empties a chaser's bar (a
//                 stationary shooter still takes six). The bar holder (the bar's
//                 parent) shows for 2 s after each counted hit.
//   the defeat    Die of the EnemyShoot, else of the ShooterControler, once; then this
//                 component goes, and hits that arrive before it is gone (more
//                 colliders in one step, a blast's other boxes) do nothing.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
}

namespace game {

class ShooterHealth : public engine::Component {
  IH_COMPONENT(ShooterHealth)

 public:
  engine::Ref<engine::GameObject> HealthBar;  // carries the bar Image; its parent is the holder
  engine::Ref<engine::GameObject> Target;     // the hero; unset: the object tagged "Player"
  std::vector<engine::AssetRef<engine::AudioClip>> clips;  // hit sounds

  void onContactEnter(const engine::Contact& contact) override;
  void onTriggerEnter(engine::Collider& other) override;

  void EnemyHealth();
  // Stops the guard's own audio source and hides the bar holder.
  void offhealth();

  float fill() const;  // the bar's fill now (1 without a bar image)
  bool defeated() const { return defeated_; }

 private:
  bool firstTouch(engine::Collider& striker);
  bool defeated_ = false;
  engine::Ref<engine::Collider> lastStriker_;
  uint64_t lastFrame_ = 0;
};

}  // namespace game
