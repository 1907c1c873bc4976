#pragma once
// The two loading bars on the loading overlays. Both run on game time and on their own
// object alone.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"

namespace game::frontend {

// A radial bar that fills in ten seconds, with its percentage beside it ("Done!" once
// full). The image keeps the fill within 0..1, so the step that passes 1 ends at 1.
class RadialProgressBar : public engine::Component {
  IH_COMPONENT(RadialProgressBar)
 public:
  static constexpr float kFillSeconds = 10;
  engine::Ref<engine::ui::Image> FillImage;
  engine::Ref<engine::ui::Text> LoadingPercent;

  void update() override;
};

// A slider below `loading` that runs from 0 at 0.099 a second (full in about ten
// seconds over a 0..1 range).
class DemoSlider : public engine::Component {
  IH_COMPONENT(DemoSlider)
 public:
  static constexpr float kRate = 0.099f;
  engine::Ref<engine::GameObject> loading;

  void onStart() override;
  void update() override;

 private:
  engine::Ref<engine::ui::Slider> slider_;
};

}  // namespace game::frontend
