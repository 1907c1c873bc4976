/*
 * Picks the stored model number if it is valid and owned, and at creation puts that model's avatar
 * on the hero.
 */
#include "game/hero/worn_model.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "game/hero/transform_manager.h"
#include "game/state/progress.h"

namespace game::hero {
using engine::Prefs;

void WornModel::describe(engine::TypeBuilder<WornModel>& t) {
  t.field("models", &WornModel::models).field("body", &WornModel::body);
}

int WornModel::chosen(int modelCount) {
  const int worn = Prefs::getInt(keys::WornModel);
  // Owned: model 0, or any number up to the highest one bought (the shop's rule).
  const bool owned = worn == 0 || worn <= Prefs::getInt(keys::PlayerPurchased);
  // With 4 models and a highest purchase of 5, a stored 3 is kept but a stored 4 gives 0. A
  // negative number passes the owned test and is refused here.
  return worn >= 0 && worn < modelCount && owned ? worn : 0;
}

void WornModel::onCreate() {
  const int i = chosen(int(models.size()));
  // An empty list also gives 0, so the index is never out of range.
  if (i == 0 || !models[size_t(i)]) return;
  const auto& avatar = models[size_t(i)];
  if (auto* figure = body.get()) figure->avatar = avatar;
  if (auto* animator = object().getComponent<engine::anim::Animator>()) animator->setAvatar(avatar);
  // onsmallplayer restores this avatar after a giant spell, so the worn model must be set here
  // too.
  if (auto* giant = object().getComponent<VuraTransformManager>()) giant->smipleavatar = avatar;
  engine::logLine("hero wears model ", i, " (", avatar.name(), ")");
}

}  // namespace game::hero
