#pragma once
// The guide marker: the guide arrow (TargetPod) hovers over the hero's head, and while
// its target is off the screen an arrow at the screen's edge points the way, with the
// distance in metres beside it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/components.h"

namespace game::look {

// Keeps its object `height` metres over the top of `follow`'s body (its active Figure
// child; without one, over `follow` itself), bobbing gently: the guide arrow over the
// hero's head, small or giant. Runs after everything moved; the arrow's own turn
// follows it.
//
// `face` (the arrow's mesh, a child) points level, along the ground, the way the
// hero would walk to the target: toward the next corner of the navigation mesh's path
// from `follow` to the pod's target (round a building, not through it), or straight at
// the target off the mesh. The more the way runs across the view, the more it is rolled
// about its length toward the drawing camera, so for a way to the left or right its flat
// top faces the camera and reads at once, while for a way ahead it lies face up (rolled,
// it showed as an upright bar); a nose pitched up to show the face (as once) left a
// near target's side hard to tell. Only a camera near the arrow's height, which would
// see a level arrow edge on, makes it dip or lift its nose a little (at most 35 degrees).
// A camera within `hideNear` metres of the arrow (pulled in behind the hero's head)
// does not draw it: from there it filled the top of the screen and pointed nowhere.
// The path is looked up again every `repath` seconds, or when the target changes.
// (Place this component after the one that turns the object: hooks run in that order.)
class HoverOver : public engine::Component {
  IH_COMPONENT(HoverOver)
 public:
  engine::Ref<engine::GameObject> follow;
  float height = 2.5f;
  float bob = 0.08f;      // metres up and down
  float bobRate = 2.2f;   // cycles a second (unscaled)
  engine::Ref<engine::GameObject> face;
  float repath = 0.25f;   // seconds between path look-ups
  float hideNear = 1.6f;  // metres

  // The level way `face` points along at the last picture (x, z; zero before the first).
  engine::Vec3 way() const { return way_; }

  // Placed and turned every frame while pictures are drawn every frame, else before the
  // next picture.
  void lateUpdate() override;

 private:
  void place();
  bool waiting_ = false;
  // The top of the followed body: its active Figure child's feet plus its height.
  bool bodyTop(engine::GameObject& f, float& top);
  engine::Ref<engine::GameObject> body_;  // the Figure child seen last
  // The level way from `from` toward `target`, by the path's next corner when there is one.
  engine::Vec3 wayTo(engine::Vec3 from, engine::GameObject& target);
  engine::Ref<engine::GameObject> pathTarget_;
  engine::Vec3 pathTo_{0};
  double pathAt_ = -1;
  std::vector<engine::Vec3> corners_;  // kept: no allocation in the steady frame
  engine::Vec3 way_{0};
  // Pitches `nose` and `up` so the face opens to the camera; see the .cpp.
  void tilt(engine::Vec3 toCamera, engine::Vec3& nose, engine::Vec3& up);
  bool showTop_ = false;  // the face the camera sees: the top, or the underside
};

// Shows `edgeArrow` (a UI Image under a screen Canvas, anchored at the canvas centre)
// at the edge of the screen toward the guide arrow's target while the target is not on
// the screen, turned to point at it, and `distance` (a UI Text) beside it reading
// "42 m" from `from` (the hero). The arrow hides while the target is in view; the
// distance stays, beside him, while he is `inViewFrom` metres or more off. Both hide
// while the target is unset. Where
// the pod's HoverOver leads along a path round a building, the edge arrow points the
// same way (a point as far off along it), not straight at the target through the wall.
// Only the player's own view shows them (the camera tagged "MainCamera"): through a
// film's cameras the edge arrow flipped about with every cut.
class TargetIndicator : public engine::Component {
  IH_COMPONENT(TargetIndicator)
 public:
  engine::Ref<engine::GameObject> pod;        // the object with the TargetPod
  engine::Ref<engine::GameObject> from;       // distances are measured from here
  engine::Ref<engine::GameObject> edgeArrow;
  engine::Ref<engine::ui::Text> distance;
  float margin = 70;                          // screen pixels in from the edges
  float inViewFrom = 4;                       // metres: a target in view this far off shows his distance
  // Where on the left and right edges the arrow may sit: fractions of the screen's
  // height from the top (the side clusters of buttons and gauges lie outside it).
  engine::Vec2 sideBand{0, 1};
  // Where on the bottom edge it may sit: fractions of the screen's width from the left
  // (the stick and the action buttons fill the corners).
  engine::Vec2 bottomBand{0, 1};

  // Whether the edge arrow shows now (tests, and what a player sees), and where
  // (screen pixels from the top left).
  bool showing() const { return showing_; }
  engine::Vec2 shownAt() const { return shownAt_; }

  void lateUpdate() override;

 private:
  void show(bool on);  // the edge arrow and the distance together
  void showArrow(bool on);
  void showDistance(bool on);
  void writeDistance(float metres, engine::Vec2 at);  // the label's text and place (canvas units)
  bool showing_ = false;
  engine::Vec2 shownAt_{0};
  int shownMetres_ = -1;
};

// On a mission's dressing (its kit pieces): every mission file is loaded into the one
// mission scene, so the pieces show only while their mission is the one being played
// (GlobalScripts.CurrLevelIndex + 1 == `mission`); the others' children are switched off
// at creation.
class MissionDressing : public engine::Component {
  IH_COMPONENT(MissionDressing)
 public:
  int mission = 1;

  void onCreate() override;
};

}  // namespace game::look
