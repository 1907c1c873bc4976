#include "game/look/marker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/avatar.h"
#include "engine/anim/figure.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/render/components.h"
#include "game/mission/target_pod.h"
#include "game/state/global_scripts.h"

namespace game::look {

using engine::Vec2;
using engine::Vec3;

void HoverOver::describe(engine::TypeBuilder<HoverOver>& t) {
  t.field("follow", &HoverOver::follow)
      .field("height", &HoverOver::height)
      .field("bob", &HoverOver::bob)
      .field("bobRate", &HoverOver::bobRate)
      .field("face", &HoverOver::face)
      .field("repath", &HoverOver::repath)
      .field("hideNear", &HoverOver::hideNear);
}

bool HoverOver::bodyTop(engine::GameObject& f, float& top) {
  engine::GameObject* b = body_.get();
  if (!b || !b->activeInHierarchy() || b->parent() != &f) {
    b = nullptr;
    for (engine::GameObject* c : f.children())
      if (c->activeInHierarchy() && c->getComponent<engine::anim::Figure>()) {
        b = c;
        break;
      }
    body_ = b;
  }
  auto* figure = b ? b->getComponent<engine::anim::Figure>() : nullptr;
  const engine::anim::Avatar* avatar = figure ? figure->avatar.get() : nullptr;
  if (!avatar) return false;
  top = b->transform().position().y + avatar->height() * b->transform().lossyScale().y;
  return true;
}

// Only pictures read where the arrow hovers and how it turns (the bot and the guide read
// the pod's target).
void HoverOver::lateUpdate() {
  world().forPictures(*this, waiting_, [](engine::Component& c) { static_cast<HoverOver&>(c).place(); });
}

void HoverOver::place() {
  engine::GameObject* f = follow.get();
  if (!f || !f->activeInHierarchy()) return;
  float phase = float(world().time().unscaledTime()) * bobRate * 6.2831853f;
  Vec3 at = f->transform().position();
  float top;
  if (bodyTop(*f, top)) at.y = top;
  transform().setPosition(at + Vec3(0, height + std::sin(phase) * bob, 0));
  engine::GameObject* mesh = face.get();
  if (!mesh) return;
  auto* pod = object().getComponent<game::TargetPod>();
  engine::GameObject* target = pod ? pod->arrowTarget.get() : nullptr;
  Vec3 w = target ? wayTo(f->transform().position(), *target) : Vec3(0);
  if (w.x * w.x + w.z * w.z < 1e-8f) {
    w = transform().forward();  // no target: the heading it was last turned to
    w.y = 0;
    if (w.x * w.x + w.z * w.z < 1e-8f) return;
  }
  way_ = glm::normalize(w);
  // Face up for a way ahead or back (rolled, it would show as an upright bar), turned
  // to the camera the more the way goes across the view.
  Vec3 up(0, 1, 0);
  Vec3 nose = way_;
  if (engine::Camera* cam = engine::Camera::current(world())) {
    const Vec3 to = cam->transform().position() - mesh->transform().position();
    if (auto* r = mesh->getComponent<engine::MeshRenderer>()) {
      const bool shown = glm::dot(to, to) > hideNear * hideNear;
      if (r->enabled() != shown) r->setEnabled(shown);
    }
    const Vec3 across = to - way_ * glm::dot(to, way_);
    const float side = glm::dot(way_, cam->transform().right());
    if (glm::dot(across, across) > 1e-6f) {
      const Vec3 rolled = glm::normalize(across);
      up = glm::normalize(up + (rolled - up) * (side * side));
      up = glm::normalize(up - way_ * glm::dot(up, way_));
    }
    if (glm::dot(to, to) > 1e-6f) tilt(glm::normalize(to), nose, up);
  }
  mesh->transform().setRotation(engine::quatLookRotation(nose, up));
}

// Lying level, a way straight ahead or back is seen edge on from a camera at the arrow's
// height (looking down a little, or pulled in): a thin bar. The nose then dips (the
// underside toward a camera below) or lifts (the top toward one above) just enough for
// the face to open by `kMinOpening`, at most `kMaxTilt`. Which face shows changes only
// once the camera is clearly on the other side, so crossing the arrow's height does
// not flip it back and forth.
void HoverOver::tilt(Vec3 toCamera, Vec3& nose, Vec3& up) {
  constexpr float kMinOpening = 0.5f;   // sin 30 degrees
  constexpr float kMaxTilt = 0.61f;     // 35 degrees
  constexpr float kSwitch = 0.14f;      // sin 8 degrees past the arrow's plane
  const float d = glm::dot(toCamera, up), a = glm::dot(toCamera, nose);
  if (d > kSwitch) showTop_ = true;
  if (d < -kSwitch) showTop_ = false;
  const float sideSign = showTop_ ? 1.f : -1.f;
  const float facing = sideSign * d, along = std::abs(a);
  if (facing >= kMinOpening) return;
  // facing·cos t + along·sin t = R·cos(t − φ): the least t that opens the face enough.
  const float r = std::sqrt(facing * facing + along * along);
  const float phi = std::atan2(along, facing);
  const float t = std::clamp(r > kMinOpening ? phi - std::acos(kMinOpening / r) : phi, 0.f, kMaxTilt);
  const float pitch = -sideSign * (a < 0 ? -1.f : 1.f) * t;  // > 0 lifts the nose
  const Vec3 level = nose;
  nose = level * std::cos(pitch) + up * std::sin(pitch);
  up = up * std::cos(pitch) - level * std::sin(pitch);
}

Vec3 HoverOver::wayTo(Vec3 from, engine::GameObject& target) {
  const Vec3 to = target.transform().position();
  const double now = world().time().time();
  auto* nav = world().service<engine::Navigation>();
  const bool fresh = pathTarget_.get() == &target && glm::length(to - pathTo_) < 0.5f && now >= pathAt_ &&
                     now - pathAt_ < double(repath);
  if (!fresh) {
    pathTarget_ = &target;
    pathTo_ = to;
    pathAt_ = now;
    if (!nav || !nav->hasMesh() || !nav->findPath(from, to, corners_)) corners_.clear();
  }
  // The first corner past the path's start (where the hero stands, snapped onto the mesh)
  // more than kCornerNear off; the target itself when the path ends short of it (off the
  // mesh) or there is none. Skipping every corner within a metre, a hero pressed against
  // a wall by a building's corner was pointed past it, straight through the building.
  constexpr float kCornerNear = 0.4f;
  for (size_t i = 1; i < corners_.size(); ++i) {
    const Vec3& c = corners_[i];
    const Vec3 d(c.x - from.x, 0, c.z - from.z);
    if (glm::dot(d, d) > kCornerNear * kCornerNear) {
      if (&c == &corners_.back() && glm::length(Vec3(to.x - c.x, 0, to.z - c.z)) > 1.5f) break;
      return d;
    }
  }
  return Vec3(to.x - from.x, 0, to.z - from.z);
}

void TargetIndicator::describe(engine::TypeBuilder<TargetIndicator>& t) {
  t.field("pod", &TargetIndicator::pod)
      .field("from", &TargetIndicator::from)
      .field("edgeArrow", &TargetIndicator::edgeArrow)
      .field("distance", &TargetIndicator::distance)
      .field("margin", &TargetIndicator::margin)
      .field("inViewFrom", &TargetIndicator::inViewFrom)
      .field("sideBand", &TargetIndicator::sideBand)
      .field("bottomBand", &TargetIndicator::bottomBand);
}

void TargetIndicator::show(bool on) {
  showArrow(on);
  showDistance(on);
}

void TargetIndicator::showArrow(bool on) {
  showing_ = on;
  if (auto* a = edgeArrow.get(); a && a->activeSelf() != on) a->setActive(on);
}

void TargetIndicator::showDistance(bool on) {
  if (auto* d = distance.get(); d && d->object().activeSelf() != on) d->object().setActive(on);
}

void TargetIndicator::writeDistance(float metresOff, Vec2 at) {
  engine::ui::Text* label = distance.get();
  if (!label) return;
  if (auto* rect = label->object().getComponent<engine::ui::UIRect>()) rect->anchoredPosition = at;
  const int metres = int(std::lround(metresOff));
  if (metres != shownMetres_) {
    shownMetres_ = metres;
    char text[16];
    std::snprintf(text, sizeof text, "%d m", metres);
    label->text = text;
  }
}

void TargetIndicator::lateUpdate() {
  auto* p = pod.get() ? pod->getComponent<game::TargetPod>() : nullptr;
  engine::GameObject* target = p ? p->arrowTarget.get() : nullptr;
  engine::Camera* cam = engine::Camera::current(world());
  engine::GameObject* arrow = edgeArrow.get();
  if (!target || !target->activeInHierarchy() || !cam || !arrow || !cam->object().compareTag("MainCamera")) {
    show(false);
    return;
  }
  const Vec3 where = target->transform().position();
  const Vec2 screen = cam->screenSize();
  Vec3 s = cam->worldToScreen(where);
  const bool inView = s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y;
  const Vec3 origin = from.get() ? from->transform().position() : cam->transform().position();
  if (inView) {
    showArrow(false);
    // A guard who stands still reads nearer on the screen than he is (players took one
    // 6-7 m off for arm's length and punched the air under his fire): beyond
    // `inViewFrom` the metres show beside him. The label is switched only when that
    // changes: off and on again every frame, the canvas laid itself out anew each time.
    const float off = glm::length(where - origin);
    const bool label = off >= inViewFrom && distance.get();
    if (label) {
      auto* canvas = distance->object().getComponentInParent<engine::ui::Canvas>();
      const float scale = canvas && canvas->scale() > 0 ? canvas->scale() : 1.f;
      const Vec2 centre = screen * 0.5f;
      writeDistance(off, Vec2(s.x - centre.x, centre.y - s.y) / scale + Vec2(70, 0));
    }
    showDistance(label);
    return;
  }
  // Toward the way to walk when the guide arrow over the hero follows a path round a
  // building (a point that far along it): straight at the target through the wall, the
  // two arrows pointed opposite ways.
  if (auto* hover = pod->getComponent<HoverOver>(); hover && from.get()) {
    const Vec3 way = hover->way();
    const float far = glm::length(Vec3(where.x - origin.x, 0, where.z - origin.z));
    if (way.x * way.x + way.z * way.z > 0.5f && far > 1) {
      s = cam->worldToScreen(Vec3(origin.x, where.y, origin.z) + way * far);
    }
  }
  // From the screen's centre toward the target; behind the camera the projection is
  // mirrored, so turn it round.
  const Vec2 centre = screen * 0.5f;
  Vec2 dir = Vec2(s.x, s.y) - centre;
  if (s.z <= 0) dir = -dir;
  if (glm::length(dir) < 1e-3f) dir = Vec2(0, 1);
  dir = glm::normalize(dir);
  const Vec2 half = glm::max(centre - Vec2(margin), Vec2(1));
  const float k = std::min(half.x / std::max(std::abs(dir.x), 1e-4f), half.y / std::max(std::abs(dir.y), 1e-4f));
  Vec2 px = centre + dir * k;
  if (std::abs(px.x - centre.x) >= half.x - 0.5f) {
    const float lo = std::clamp(sideBand.x, 0.f, 1.f) * screen.y, hi = std::clamp(sideBand.y, 0.f, 1.f) * screen.y;
    px.y = std::clamp(px.y, std::min(lo, hi), std::max(lo, hi));
  } else if (px.y - centre.y >= half.y - 0.5f) {
    const float lo = std::clamp(bottomBand.x, 0.f, 1.f) * screen.x, hi = std::clamp(bottomBand.y, 0.f, 1.f) * screen.x;
    px.x = std::clamp(px.x, std::min(lo, hi), std::max(lo, hi));
  }
  shownAt_ = px;
  show(true);

  auto* canvas = arrow->getComponentInParent<engine::ui::Canvas>();
  const float scale = canvas && canvas->scale() > 0 ? canvas->scale() : 1.f;
  // Canvas units from the centre, y up.
  const Vec2 at = Vec2(px.x - centre.x, centre.y - px.y) / scale;
  if (auto* rect = arrow->getComponent<engine::ui::UIRect>()) rect->anchoredPosition = at;
  // The sprite points right; screen y runs down, canvas angles counter-clockwise.
  arrow->transform().setLocalEulerAngles({0, 0, std::atan2(-dir.y, dir.x) * 57.29578f});
  writeDistance(glm::length(where - origin), at - Vec2(dir.x, -dir.y) * 62.f);
}

void MissionDressing::describe(engine::TypeBuilder<MissionDressing>& t) { t.field("mission", &MissionDressing::mission); }

void MissionDressing::onCreate() {
  const bool mine = game::GlobalScripts::CurrLevelIndex + 1 == mission;
  for (engine::GameObject* child : object().children()) child->setActive(mine);
}

}  // namespace game::look
