/*
 * Fades a label by scaling its text, outline and shadow alphas each late update by one strength
 * worked out from the text's age; a changed string sets that age back to zero.
 */
#include "game/look/passing_text.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/components.h"

namespace game::look {

void PassingText::describe(engine::TypeBuilder<PassingText>& t) {
  t.field("hold", &PassingText::hold).field("fade", &PassingText::fade);
}

float PassingText::strength() const {
  if (age_ <= hold) return 1;
  if (!(fade > 0)) return 0;
  // With hold 6 and fade 1.2, age 6.6 gives 1 - 0.6 / 1.2 = 0.5; past 7.2 the clamp keeps it at 0.
  return std::clamp(1 - (age_ - hold) / fade, 0.f, 1.f);
}

void PassingText::onStart() {
  if (auto* text = object().getComponent<engine::ui::Text>()) {
    alpha_[0] = text->color.a;
    alpha_[1] = text->outlineColor.a;
    alpha_[2] = text->shadowColor.a;
    seen_ = text->text;
  }
}

void PassingText::lateUpdate() {
  auto* text = object().getComponent<engine::ui::Text>();
  if (!text) return;
  if (text->text != seen_) {
    seen_ = text->text;
    age_ = 0;
  } else if (age_ <= hold + fade) {
    age_ += world().time().deltaTime();
  }
  const float k = strength();
  text->color.a = alpha_[0] * k;
  text->outlineColor.a = alpha_[1] * k;
  text->shadowColor.a = alpha_[2] * k;
}

}  // namespace game::look
