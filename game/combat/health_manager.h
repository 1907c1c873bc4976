#pragma once
// Integer health of the hero (root tagged "Player") and of the brawling guards (root
// tagged "Enemy"), and the hit boxes that turn contacts into hits.
//
// HealthManager sits on the character's root, next to its Animator ("Bodyhit", "Dead"
// and, for guards, the integer "type": 1 thrown by the giant, 2 knocked down).
//   hits      OnHit(contact) a collision hit: bullets, and EnemyTag objects that bump
//             into the character (at most one a second, through Took); OnHit(collider)
//             a trigger hit: fists and strikes. Both test the defeat before the damage:
//             the hit that takes hp to 0 leaves the character standing, the next one
//             defeats it, and every later one runs Die again. OnHit(dmg), OnHit(dmg,
//             fx, pos, rot) and OnHit() (hp 0 and Die) are for animation events and
//             bindings; by name "OnHit" takes an int or nothing.
//   the bar   HealthBar's fill is hp / HP after each collision or trigger hit. For a
//             guard its parent (the holder over the head) shows for 2 s after a hit.
//   defeat    the hero: "Dead" and GameManager_ZI3.OnFailAfter(2). A guard: `dead` on
//             its FightingPed, "type", "Dead", deactivated 4 s later, and one
//             ObjectiveHandler_ZI3.EnemyKilled — once per character, however many hit
//             boxes, blasts or repeated Die calls reach it. onDefeated (scene call
//             bindings) runs once too, for the hero as for a guard.
//   push      each collision hit on a guard moves it to its child "Hittransform".
//
// HitBoxEnemy sits on a hit collider inside a character (layers "Head" and "Body") and
// forwards to the HealthManager of `parentobj`: contacts only from the three bullet
// names, trigger entries from anything tagged "Hit"; each box then rests 1.5 s
// (the character's other boxes still take hits). On a guard, while the hero is giant,
// an accepted hit is `ondamage`: defeat at once. Blasts call `ondamage` by name.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game {

class HealthManager : public engine::Component {
  IH_COMPONENT(HealthManager)

 public:
  engine::Ref<engine::ui::Image> HealthBar;  // optional; a guard's sits in a holder object
  std::string EnemyTag;                      // objects of this tag hurt by bumping into us
  int HP = 100;                              // maximum (the hero's is set per mission)
  int hp = 0;                                // current; copied from HP on the first frame
  std::vector<engine::AssetRef<engine::AudioClip>> clips;        // trigger hits, hits by points
  std::vector<engine::AssetRef<engine::AudioClip>> gunhitclips;  // collision hits, the defeat
  bool Took = false;  // a collision hit within the last second
  // Called once, at the character's first defeat (a mission counter, a scripted scene).
  std::vector<engine::CallBinding> onDefeated;

  void onStart() override;
  void onContactEnter(const engine::Contact& contact) override;  // the collision rule

  void OnHit(const engine::Contact& contact);
  void OnHit(engine::Collider& collider);
  void OnHit(int dmg, const engine::PrefabRef& fx, engine::Vec3 pos, engine::Quat rot);
  void OnHit(int dmg);
  void OnHit();
  void Die();
  void offthis_obj();
  void off_enemyhealthbar();
  void ResetTook();

  bool isHero() const;
  bool isGuard() const;
  // Die ran at least once.
  bool defeated() const { return defeated_; }

 private:
  void showBarHolder();
  void updateBar();
  void blowLanded(int dmg);
  void pushToHittransform();
  // The first defeat: onDefeated, and for a guard the objectives' count. Once.
  void reportDefeat();
  bool defeated_ = false;
};

class HitBoxEnemy : public engine::Component {
  IH_COMPONENT(HitBoxEnemy)

 public:
  engine::Ref<engine::GameObject> parentobj;  // the character root with the HealthManager
  bool resetanim = false;                     // ready for a hit; true from the first frame

  void onStart() override;
  void onContactEnter(const engine::Contact& contact) override;
  void onTriggerEnter(engine::Collider& other) override;

  // hp 0 and Die on the character's HealthManager (blasts, the giant's blows).
  void ondamage();
  void onresetcharacterhit();

 private:
  // An accepted hit: the 1.5 s rest starts, the hit goes on to the character.
  template <class HitT>
  void forward(HitT& hit);
  HealthManager* health() const;
};

}  // namespace game
