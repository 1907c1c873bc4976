#pragma once
// The hand-to-hand duel: the hero's six-button fighter and the opponent fighters' brain,
// trading blows through small spheres around their limbs and the "Head" and "Body"
// hit colliders of the other side.
//
//   Fighter             the hero: six attack buttons, accepted in its "Idle" state; a
//                       hit lowers the opponent's FighterEnemy.enemyHealthAmount.
//   FighterEnemy        an opponent: turns to the hero, attacks when the hero stands on
//                       its 2.8 m look-ahead line, lowers the hero's life bar
//                       "Player1Life (1)", slows time on every other close attack, dies
//                       at 0 and is counted by Vavarez_Controler 5 s later.
//   ActionReactionAnim  six buttons that only play one character's attacks.
//
// Both fighters read their animation controller's state names ("Idle", "Movement") and
// the tag "HitTag", and set "HitNumber"/"HitTrigger" on themselves and
// "ReactionNumber"/"ReactionTrigger"/"ActionToReaction" on the one they hit. Buttons and
// the physics step call in; the opponent's walker (NavMeshMovement) is told to stand by
// its shared switch, reached by name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace game::combat::melee {

// The character a collider belongs to: the nearest of `o` and its ancestors tagged
// `tag` ("Enemy", "Player"), or nullptr. Characters stand inside mission groups, so
// the hierarchy's top is the group, not the character.
engine::GameObject* characterRoot(engine::GameObject& o, std::string_view tag);

// Whether a character whose controller is `a` can take a blow now: in the state named
// `open` it can; in a state tagged "HitTag" it can, after "ActionToReaction" is set so a
// new reaction starts from the recovery; otherwise not.
bool takesBlow(engine::anim::Animator& a, std::string_view open);

// "ReactionNumber" = `number` and "ReactionTrigger" on `a`.
void sendReaction(engine::anim::Animator& a, int number);

// Colliders on layer `layer` within 0.2 m of the centre of `limb`'s world bounds, into
// `out` (cleared first; keep it reserved).
void limbOverlap(engine::World& world, const engine::Collider& limb, std::string_view layer,
                 std::vector<engine::Collider*>& out);

// The shared walker switch (NavMeshMovement.canMove) when the walkers are part of the
// game, else nullptr.
bool* walkerSwitch();

// The characters a fighter struck in this rendered frame. A struck character's controller
// takes its reaction only in the frame's animation pass, so through the later physics
// steps of the same frame it still reads as open to blows: a slow frame of several steps
// would land one blow several times, and a slow phone would lose a duel faster. A
// character struck in one step is therefore spared by the later steps of that frame;
// within one step every collider found still counts.
class FrameBlows {
 public:
  FrameBlows() { entries_.reserve(8); }
  void beginStep(uint64_t frame);            // at the start of each physics step
  bool struckEarlier(const void* who) const;  // in an earlier step of this frame
  void mark(const void* who);

 private:
  struct Entry {
    const void* who;
    int step;
  };
  std::vector<Entry> entries_;
  uint64_t frame_ = ~uint64_t(0);
  int step_ = 0;
};

}  // namespace game::combat::melee
