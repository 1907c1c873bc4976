/*
 * Moves two loading indicators forward by the frame's delta time, as timed animation and not as a
 * measure of real loading work. Each adds its step to the value its own widget already holds, so
 * the widget is the only record of progress. The slider has to be found at start before its
 * updates have any effect.
 */
#include "game/frontend/loading_bars.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game::frontend {

void RadialProgressBar::describe(engine::TypeBuilder<RadialProgressBar>& t) {
  t.field("FillImage", &RadialProgressBar::FillImage).field("LoadingPercent", &RadialProgressBar::LoadingPercent);
}

void RadialProgressBar::update() {
  engine::ui::Image* fill = FillImage.get();
  if (!fill) return;
  // A frame of 0.02 seconds adds 0.002, or a fifth of a percent. The label is looked up
  // afterwards, so the bar fills even without one.
  fill->setFillAmount(fill->fillAmount() + world().time().deltaTime() / kFillSeconds);
  engine::ui::Text* label = LoadingPercent.get();
  if (!label) return;
  if (fill->fillAmount() >= 1) {
    label->setText("Done!");
    return;
  }
  // A whole percentage, rounded half away from zero, with the sign right after it.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%ld%%", std::lround(double(fill->fillAmount()) * 100.0));
  label->setText(buf);
}

void DemoSlider::describe(engine::TypeBuilder<DemoSlider>& t) { t.field("loading", &DemoSlider::loading); }

void DemoSlider::onStart() {
  if (loading) slider_ = loading->getComponentInChildren<engine::ui::Slider>(true);
  if (!slider_) {
    engine::logLine("DemoSlider on '", object().path(), "': no Slider below 'loading'");
    return;
  }
  // Whatever value the slider had in the scene is dropped, since update only ever adds to it.
  slider_->setValue(0);
}

void DemoSlider::update() {
  if (engine::ui::Slider* s = slider_.get()) s->setValue(s->value() + world().time().deltaTime() * kRate);
}

}  // namespace game::frontend
