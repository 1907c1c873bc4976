#pragma once
// A cape: a strip of cloth in a few segments hanging from the object it sits on (put it
// on a joint of a figure, at the top of the back). Each frame after animation the
// segments' joints move as a chain of point masses: they keep their speed (damped), fall,
// stay one segment apart, never pass in front of the back nor rise over the shoulders,
// so the cloth trails when
// the wearer runs, swings when it turns and flutters when it falls or flies.
#include <array>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace game::look {

class Cape : public engine::Component {
  IH_COMPONENT(Cape)
 public:
  static constexpr int kMaxSegments = 8;

  int segments = 5;
  float length = 0.8f;        // metres, top to hem
  float width = 0.44f;        // at the shoulders
  float hemWidth = 0.56f;     // at the hem
  float thickness = 0.02f;
  engine::Color color{0.75f, 0.06f, 0.08f, 1};
  engine::AssetRef<engine::Material> material;  // optional (e.g. "fabric")
  float damping = 0.92f;      // share of its speed a joint keeps each 1/60 s
  float gravity = 9.81f;
  float clearance = 0.03f;    // how far behind the back the cloth stays

  // The world position of joint i (0 at the shoulders).
  engine::Vec3 node(int i) const { return nodes_[size_t(i)]; }
  int segmentCount() const;

  void onStart() override;
  void onEnable() override;
  void lateUpdate() override;

 private:
  void settle();
  void step(float dt);
  void place();

  std::array<engine::Vec3, kMaxSegments + 1> nodes_{};
  std::array<engine::Vec3, kMaxSegments + 1> prev_{};
  std::array<engine::Ref<engine::GameObject>, kMaxSegments> parts_{};
  void followHeading();  // heading_ from the joint's forward, made level
  engine::Vec3 heading_{0, 0, 1};  // level forward of the wearer, kept while the joint points straight up or down
  bool started_ = false;
  bool placeWaiting_ = false;  // the parts wait for the next picture
};

}  // namespace game::look
