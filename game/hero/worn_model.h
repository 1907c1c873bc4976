#pragma once
// The model the hero wears in the missions: the small body is the one the player bought
// in the hero shop and chose ("WornModel", the shop's model number). On creation it
// swaps the avatar of the small body, of the animator and of the giant form's way back,
// so the hero looks the same before and after a transformation. A model not owned (or
// a number out of range) falls back to model 0, the one everyone owns.
#include <vector>

#include "engine/anim/avatar.h"
#include "engine/anim/figure.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::hero {

class WornModel : public engine::Component {
  IH_COMPONENT(WornModel)
 public:
  // The shop's models in its order (model 0 is the plain body).
  std::vector<engine::AssetRef<engine::anim::Avatar>> models;
  engine::Ref<engine::anim::Figure> body;  // the small body's figure

  void onCreate() override;

  // The model number a mission should dress the hero in, from the store.
  static int chosen(int modelCount);
};

}  // namespace game::hero
