#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/module_support.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/components.h"

namespace engine::ui {
namespace {

bool sameStyle(const TextStyle& a, const TextStyle& b) {
  return a.pixels == b.pixels && a.face == b.face && a.hAlign == b.hAlign && a.vAlign == b.vAlign &&
         a.wrap == b.wrap && a.lineSpacing == b.lineSpacing;
}

// The part of an element's frame its transform gives: scale and rotation about z.
Frame2 transformPart(const GameObject& o) {
  const Transform& t = o.transform();
  Vec3 s = t.localScale();
  Quat q = t.localRotation();
  float degrees = 0;
  if (q != quatIdentity()) {
    Vec3 x = q * Vec3(1, 0, 0);
    degrees = std::atan2(x.y, x.x) * kRad2Deg;
  }
  return Frame2::rotationScale(degrees, {s.x, s.y});
}

bool hasCanvasAncestor(const GameObject& o) {
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return true;
  return false;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  for (auto* v : {&nodes_, &worldNodes_, &screenNodes_, &scratchNodes_}) v->reserve(512);
  screenInputs_.reserve(512);
  scratchInputs_.reserve(512);
  screenPlaced_.reserve(8);
  pointers_.reserve(16);
  captures_.reserve(16);
  refreshList_.reserve(64);
  ordered_.reserve(8);
  roles_.reserve(64);
  drawList_.reserve(16384, 128);
  fonts_.load(world.contentDir());
  world_.addSystem(this);
  world_.setService<UiSystem>(this);
  world_.setService<OverlaySource>(this);
  // Canvases that came to life before the UI was installed.
  forEachLiveComponent<Canvas>(world_, [&](Canvas& c) { addCanvas(c); });
}

static_assert(SpriteAtlas::kColumns * SpriteAtlas::kStride == GlyphAtlas::kSize,
              "sprites and glyphs share one atlas width");

UiSystem::~UiSystem() {
  if (draw2d_ && atlasTexture_ && world_.service<Draw2D>() == draw2d_) draw2d_->destroyTexture(atlasTexture_);
  world_.removeSystem(this);
  if (world_.service<UiSystem>() == this) world_.setService<UiSystem>(nullptr);
  if (world_.service<OverlaySource>() == this) world_.setService<OverlaySource>(nullptr);
}

Vec2 UiSystem::screenSize() const {
  // A Draw2D without a surface keeps its 1×1 default: lay out for the fallback then.
  if (auto* d = world_.service<Draw2D>()) {
    Vec2 s = d->screenSize();
    if (s.x > 1 && s.y > 1) return s;
  }
  return fallbackScreen_;
}

// ---- canvases and layout ----

void UiSystem::addCanvas(Canvas& canvas) {
  for (auto& c : canvases_)
    if (c.get() == &canvas) return;
  canvases_.emplace_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; }),
                  canvases_.end());
}

bool UiSystem::placeWorldCanvas(Canvas& canvas, Vec2 screen, Placed& out) const {
  Camera* camera = Camera::current(world_);
  if (!camera) return false;
  Vec3 at = camera->worldToScreen(canvas.transform().position());
  if (at.z <= std::max(camera->nearClip, 1e-3f)) return false;
  float tanHalf = std::tan(std::clamp(camera->fieldOfView, 1.f, 179.f) * 0.5f * kDeg2Rad);
  float k = canvas.worldUnit * (screen.y * 0.5f / tanHalf) / at.z;  // pixels per canvas unit
  Vec2 half = canvas.referenceResolution * 0.5f * k;
  out = {&canvas, Frame2{{k, 0}, {0, -k}, {at.x - half.x, at.y + half.y}}, Rect{{0, 0}, canvas.referenceResolution}, at.z};
  canvas.scale_ = k;
  return true;
}

void UiSystem::layout() {
  Vec2 screen = screenSize();
  ordered_.clear();
  for (auto& c : canvases_) {
    Canvas* canvas = c.get();
    if (!canvas || !canvas->isActiveAndEnabled() || hasCanvasAncestor(canvas->object())) continue;
    Placed p;
    if (canvas->worldSpace) {
      if (placeWorldCanvas(*canvas, screen, p)) ordered_.push_back(p);
      continue;
    }
    float s = canvasScale(screen, canvas->referenceResolution, canvas->scaleMode, canvas->match, canvas->scaleFactor);
    canvas->scale_ = s;
    // Canvas units (y up, origin bottom-left) to screen pixels (y down, origin top-left).
    ordered_.push_back({canvas, Frame2{{s, 0}, {0, -s}, {0, screen.y}}, Rect{{0, 0}, screen / s}, 0});
  }
  // A stable insertion sort: a handful of canvases, and no scratch buffer.
  auto before = [](const Placed& a, const Placed& b) {
    if (a.canvas->worldSpace != b.canvas->worldSpace) return a.canvas->worldSpace;
    if (a.canvas->worldSpace) return a.depth > b.depth;
    return a.canvas->sortOrder < b.canvas->sortOrder;
  };
  for (size_t i = 1; i < ordered_.size(); ++i)
    for (size_t j = i; j > 0 && before(ordered_[j], ordered_[j - 1]); --j) std::swap(ordered_[j], ordered_[j - 1]);

  const size_t hadWorldNodes = worldNodes_.size();
  worldNodes_.clear();
  bool reuse = world_.hierarchyVersion() == screenVersion_ && screen == screenLaid_;
  size_t k = 0;
  for (const Placed& p : ordered_) {
    if (p.canvas->worldSpace) {
      walk(worldNodes_, nullptr, p.canvas->object(), p.frame, p.local, false, {}, true);
      continue;
    }
    const Placed* was = k < screenPlaced_.size() ? &screenPlaced_[k] : nullptr;
    reuse = reuse && was && was->canvas == p.canvas && was->frame.x == p.frame.x && was->frame.y == p.frame.y &&
            was->frame.origin == p.frame.origin && was->local.min == p.local.min && was->local.max == p.local.max;
    ++k;
  }
  reuse = reuse && k == screenPlaced_.size();
  bool changed = false;
  if (!reuse || !refreshScreenNodes(changed)) {
    changed = true;
    screenNodes_.clear();
    screenInputs_.clear();
    screenPlaced_.clear();
    for (const Placed& p : ordered_)
      if (!p.canvas->worldSpace) {
        screenPlaced_.push_back(p);
        walk(screenNodes_, &screenInputs_, p.canvas->object(), p.frame, p.local, false, {}, true);
      }
    screenVersion_ = world_.hierarchyVersion();
    screenLaid_ = screen;
  }
  if (changed || !nodesCurrent_ || !worldNodes_.empty() || hadWorldNodes > 0) {
    nodes_.assign(worldNodes_.begin(), worldNodes_.end());
    nodes_.insert(nodes_.end(), screenNodes_.begin(), screenNodes_.end());
    nodesCurrent_ = worldNodes_.empty();
  }
  laidOutFrame_ = world_.time().frameCount();
}

bool UiSystem::sameInputs(const NodeInputs& in, const GameObject& o) {
  if (in.canvasRoot) return true;  // placed with its canvas
  // The same bits in give the same bits out: compared as bytes, NaNs and all.
  const Transform& t = o.transform();
  const Vec3 scale = t.localScale();
  const Quat rotation = t.localRotation();
  if (std::memcmp(&scale, &in.scale, sizeof scale) != 0 || std::memcmp(&rotation, &in.rotation, sizeof rotation) != 0)
    return false;
  if (!in.rect) return true;
  const Placement p = in.rect->placement();
  return std::memcmp(&p, &in.placement, sizeof p) == 0 && in.rect->clipChildren == in.clipChildren;
}

bool UiSystem::refreshScreenNodes(bool& changed) {
  // The hierarchy is as it was, so every node still stands for a live element and the
  // same elements are shown; only placements may have moved.
  for (size_t i = 0; i < screenNodes_.size();) {
    const NodeInputs& in = screenInputs_[i];
    if (in.slider && in.slider->isActiveAndEnabled()) in.slider->place();
    if (sameInputs(in, *screenNodes_[i].object)) {
      ++i;
      continue;
    }
    const Node& n = screenNodes_[i];
    const size_t count = in.end - i;
    scratchNodes_.clear();
    scratchInputs_.clear();
    walk(scratchNodes_, &scratchInputs_, *n.object, in.parentFrame, in.parentLocal, n.clipped, n.clip, false);
    if (scratchNodes_.size() != count) return false;
    for (size_t j = 0; j < count; ++j) {
      screenNodes_[i + j] = scratchNodes_[j];
      screenInputs_[i + j] = scratchInputs_[j];
      screenInputs_[i + j].end += uint32_t(i);  // counted from the scratch's start
    }
    changed = true;
    i += count;
  }
  return true;
}

void UiSystem::walk(std::vector<Node>& out, std::vector<NodeInputs>* inputs, GameObject& o, const Frame2& parentFrame,
                    const Rect& parentLocal, bool clipped, const Rect& clip, bool isCanvasRoot) {
  if (!o.activeInHierarchy() || o.destroyed()) return;
  Node n{};
  n.object = &o;
  n.clipped = clipped;
  n.clip = clip;
  UIRect* rect = nullptr;
  Slider* slider = nullptr;
  for (auto& c : o.components()) {
    Component* comp = c.get();
    uint8_t roles = rolesOf(*comp);
    if (!roles) continue;
    if ((roles & kImage) && !n.image) n.image = static_cast<Image*>(comp);
    if ((roles & kText) && !n.text) n.text = static_cast<Text*>(comp);
    if ((roles & kControl) && !n.control) {
      n.control = static_cast<Control*>(comp);
      if (roles & kSlider) slider = static_cast<Slider*>(comp);
    }
    if ((roles & kRect) && !rect && !isCanvasRoot && !comp->destroyed()) rect = static_cast<UIRect*>(comp);
  }
  if (isCanvasRoot) {
    n.frame = parentFrame;
    n.local = parentLocal;
  } else {
    // No UIRect: the element fills its parent.
    Placement p = rect ? rect->placement() : Placement{Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0)};
    Resolved r = resolvePlacement(parentLocal, p);
    n.frame = parentFrame * Frame2::translation(r.pivotPoint) * transformPart(o);
    n.local = r.local;
  }
  if (rect) {
    rect->frame_ = n.frame;
    rect->local_ = n.local;
    rect->laidOut_ = true;
  }
  // A slider places its fill and handle before they are laid out.
  if (slider && slider->isActiveAndEnabled()) slider->place();
  const size_t index = out.size();
  out.push_back(n);
  if (inputs) {
    const Transform& t = o.transform();
    inputs->push_back({rect, slider, rect ? rect->placement() : Placement{}, rect && rect->clipChildren, isCanvasRoot,
                       t.localScale(), t.localRotation(), parentFrame, parentLocal, 0});
  }

  bool childClipped = clipped;
  Rect childClip = clip;
  if (rect && rect->clipChildren) {
    Rect bounds = mapBounds(n.frame, n.local);
    childClip = clipped ? clip.intersect(bounds) : bounds;
    childClipped = true;
  }
  Frame2 frame = n.frame;
  Rect local = n.local;
  for (GameObject* child : o.children()) walk(out, inputs, *child, frame, local, childClipped, childClip, false);
  if (inputs) (*inputs)[index].end = uint32_t(out.size());
}

uint8_t UiSystem::rolesOf(const Component& c) {
  auto it = roles_.find(&c.type());
  if (it != roles_.end()) return it->second;
  uint8_t roles = (dynamic_cast<const Image*>(&c) ? kImage : 0) | (dynamic_cast<const Text*>(&c) ? kText : 0) |
                  (dynamic_cast<const Control*>(&c) ? kControl : 0) | (dynamic_cast<const UIRect*>(&c) ? kRect : 0) |
                  (dynamic_cast<const Slider*>(&c) ? kSlider : 0);
  roles_.emplace(&c.type(), roles);
  return roles;
}

bool UiSystem::screenToLocal(const GameObject& element, Vec2 screen, Vec2& local) const {
  for (const Node& n : nodes_)
    if (n.object == &element) {
      local = n.frame.inverse().apply(screen);
      return true;
    }
  return false;
}

bool UiSystem::screenCentre(const GameObject& element, Vec2& screen) {
  layout();
  for (const Node& n : nodes_)
    if (n.object == &element) {
      screen = n.frame.apply(n.local.center());
      return true;
    }
  return false;
}

// ---- hit testing ----

int UiSystem::hitNode(Vec2 screen) const {
  for (size_t i = nodes_.size(); i-- > 0;) {
    const Node& n = nodes_[i];
    bool target = (n.image && n.image->raycastTarget && n.image->isActiveAndEnabled()) ||
                  (n.text && n.text->raycastTarget && n.text->isActiveAndEnabled()) ||
                  (n.control && n.control->isActiveAndEnabled());
    if (!target || !n.object->activeInHierarchy()) continue;
    if (n.clipped && !n.clip.contains(screen)) continue;
    if (n.local.contains(n.frame.inverse().apply(screen))) return int(i);
  }
  return -1;
}

Control* UiSystem::handlerOf(int node) const {
  if (node < 0) return nullptr;
  for (GameObject* o = nodes_[size_t(node)].object; o; o = o->parent()) {
    for (auto& c : o->components())
      if (auto* control = dynamic_cast<Control*>(c.get()); control && control->isActiveAndEnabled()) return control;
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

GameObject* UiSystem::hitTest(Vec2 screen) {
  layout();
  int i = hitNode(screen);
  return i < 0 ? nullptr : nodes_[size_t(i)].object;
}

Control* UiSystem::controlAt(Vec2 screen) {
  // Inside the frame the layout of this frame's input phase stands; from outside,
  // lay out afresh (objects may have changed or gone since).
  if (laidOutFrame_ != world_.time().frameCount() || !inFrame_) layout();
  return handlerOf(hitNode(screen));
}

// ---- pointers ----

void UiSystem::gatherPointers() {
  Input* input = world_.service<Input>();
  if (!input) return;
  for (const Pointer& p : input->pointers())
    pointers_.push_back({p.id, p.position, p.down, p.pressedThisFrame, p.releasedThisFrame});
}

UiSystem::Capture* UiSystem::captureOf(int pointer) {
  for (auto& c : captures_)
    if (c.pointer == pointer) return &c;
  return nullptr;
}

void UiSystem::dropCapture(int pointer, bool lost) {
  for (size_t i = 0; i < captures_.size(); ++i)
    if (captures_[i].pointer == pointer) {
      Ref<Control> control = captures_[i].control;
      captures_.erase(captures_.begin() + long(i));
      if (lost)
        if (Control* c = control.get()) c->pointerLost(*this, pointer);
      return;
    }
}

void UiSystem::handlePointers() {
  // A held control that was hidden, disabled or made non-interactable lets go, as
  // does one whose pointer vanished without a lift.
  for (size_t i = captures_.size(); i-- > 0;) {
    const Capture& cap = captures_[i];
    Control* c = cap.control.get();
    bool present = std::any_of(pointers_.begin(), pointers_.end(),
                               [&](const PointerSample& p) { return p.id == cap.pointer && (p.down || p.released); });
    if (!c || !c->isActiveAndEnabled() || !c->acceptsPointer() || !present) dropCapture(cap.pointer, true);
  }
  const bool guarded = world_.time().unscaledTime() < ignorePressesUntil_;
  for (const PointerSample& p : pointers_) {
    if (p.pressed && !guarded) {
      if (captureOf(p.id)) dropCapture(p.id, true);
      Control* c = handlerOf(hitNode(p.pos));
      if (c && c->acceptsPointer() && c->pointerDown(*this, {p.id, p.pos, Vec2(0)}))
        captures_.push_back({p.id, Ref<Control>(c), p.pos});
    }
    if (Capture* cap = captureOf(p.id); cap && p.pos != cap->last) {
      PointerEvent e{p.id, p.pos, p.pos - cap->last};
      cap->last = p.pos;
      if (Control* c = cap->control.get(); c && c->isActiveAndEnabled()) c->pointerMove(*this, e);
    }
    if (p.released && captureOf(p.id)) {
      Ref<Control> control = captureOf(p.id)->control;
      dropCapture(p.id, false);
      if (Control* c = control.get(); c && c->isActiveAndEnabled()) {
        bool inside = handlerOf(hitNode(p.pos)) == c;
        c->pointerUp(*this, {p.id, p.pos, Vec2(0)}, inside);
      }
    }
  }
}

void UiSystem::frameStart(World&) {
  inFrame_ = true;
  pointers_.clear();
  gatherPointers();
  layout();
  handlePointers();
  refreshList_.clear();
  for (const Node& n : nodes_)
    if (n.control) refreshList_.push_back(n.control);
  for (Control* c : refreshList_)
    if (c->isActiveAndEnabled()) c->refresh(*this);
  inFrame_ = false;
}

void UiSystem::sceneWillUnload(World&) {
  // The scene's controls are going: forget their pointers without calling anything.
  captures_.clear();
  nodes_.clear();
  worldNodes_.clear();
  screenNodes_.clear();
  screenInputs_.clear();
  screenPlaced_.clear();
  screenVersion_ = UINT64_MAX;
  nodesCurrent_ = false;
  laidOutFrame_ = UINT64_MAX;
}

// ---- input feeding ----

void UiSystem::setAxis(const void* control, std::string_view name, float value) {
  bool found = false;
  for (AxisFeed& f : axisFeeds_)
    if (f.control == control && f.name == name) {
      f.value = value;
      found = true;
    }
  if (!found) axisFeeds_.push_back({control, std::string(name), value});
  pushAxis(name);
}

void UiSystem::clearAxis(const void* control, std::string_view name) {
  axisFeeds_.erase(std::remove_if(axisFeeds_.begin(), axisFeeds_.end(),
                                  [&](const AxisFeed& f) { return f.control == control && f.name == name; }),
                   axisFeeds_.end());
  pushAxis(name);
}

void UiSystem::pushAxis(std::string_view name) {
  Input* input = world_.service<Input>();
  if (!input) return;
  const AxisFeed* strongest = nullptr;
  for (const AxisFeed& f : axisFeeds_)
    if (f.name == name && (!strongest || std::fabs(f.value) > std::fabs(strongest->value))) strongest = &f;
  if (strongest) input->setVirtualAxis(name, strongest->value);
  else input->clearVirtualAxis(name);
}

void UiSystem::setButton(std::string_view name, bool down) {
  if (Input* input = world_.service<Input>()) input->setVirtualButton(name, down);
}

// ---- drawing ----

const DrawList& UiSystem::buildDrawList() {
  layout();
  drawList_.clear();
  for (const Node& n : nodes_) drawNode(n);
  return drawList_;
}

void UiSystem::drawNode(const Node& n) {
  if (auto* button = dynamic_cast<Button*>(n.control); button && button->isActiveAndEnabled()) button->applyTint();
  drawList_.setClip(n.clipped, n.clip);
  if (n.image && n.image->isActiveAndEnabled()) drawImage(n, *n.image);
  if (n.text && n.text->isActiveAndEnabled()) drawText(n, *n.text);
}

void UiSystem::drawImage(const Node& n, Image& image) {
  Color c = image.displayedColor();
  if (c.a <= 0) return;
  Rect r = n.local;
  if (image.preserveAspect) {
    // Sprites are square: the largest square centred in the rectangle.
    float side = std::min(r.size().x, r.size().y);
    Vec2 centre = r.center();
    r = {centre - Vec2(side * 0.5f), centre + Vec2(side * 0.5f)};
  }
  sprites_.ensure(image.sprite);
  drawList_.setTexture(UiTexture::Atlas);
  SliceSpec slice{image.cornerRadius, SpriteAtlas::borderUv(image.sprite)};
  FillSpec fill{image.fillMethod, image.fillOrigin, image.fillAmount(), image.fillClockwise};
  emitImage(drawList_, n.frame, r, spriteUv(image.sprite), c, slice, fill);
}

void UiSystem::drawText(const Node& n, Text& text) {
  if (text.text.empty() || !fonts_.loaded()) return;
  float unit = n.frame.unitScale();  // screen pixels per canvas unit here
  if (unit <= 0) return;
  TextStyle style;
  style.pixels = std::max(1, int(std::lround(text.fontSize * unit)));
  style.face = text.bold ? 1 : 0;
  style.hAlign = text.alignment;
  style.vAlign = text.verticalAlignment;
  style.wrap = text.wrap;
  style.lineSpacing = text.lineSpacing;
  Vec2 box = n.local.size() * unit;
  if (text.layouts_ == 0 || text.laidText_ != text.text || !sameStyle(style, text.laidStyle_) ||
      text.laidBox_ != box || text.run_.atlasGeneration != fonts_.atlas().generation()) {
    fonts_.layout(text.text, style, box, text.run_);
    text.laidText_ = text.text;
    text.laidStyle_ = style;
    text.laidBox_ = box;
    ++text.layouts_;
  }
  // The run's box pixels (origin top-left, y down) to screen; snapped to whole pixels
  // when nothing rotates the label, so glyphs stay crisp.
  Frame2 boxFrame = n.frame * Frame2::translation({n.local.min.x, n.local.max.y}) *
                    Frame2{{1 / unit, 0}, {0, -1 / unit}, {0, 0}};
  if (boxFrame.axisAligned()) boxFrame.origin = glm::round(boxFrame.origin);
  drawList_.setTexture(UiTexture::Atlas);
  auto emitRun = [&](Vec2 offsetPx, Color color) {
    Frame2 f = boxFrame * Frame2::translation(offsetPx);
    for (const GlyphQuad& q : text.run_.quads)
      emitRect(drawList_, f, Rect{q.min, q.max}, Rect{glyphUv(q.uvMin), glyphUv(q.uvMax)}, color);
  };
  if (text.shadowColor.a > 0 && text.shadowOffset != Vec2(0))
    emitRun(Vec2(text.shadowOffset.x, -text.shadowOffset.y) * unit, text.shadowColor);
  if (text.outlineColor.a > 0 && text.outlineWidth > 0) {
    float w = text.outlineWidth * unit;
    for (Vec2 d : {Vec2(-1, -1), Vec2(0, -1), Vec2(1, -1), Vec2(-1, 0), Vec2(1, 0), Vec2(-1, 1), Vec2(0, 1), Vec2(1, 1)})
      emitRun(d * w, text.outlineColor);
  }
  if (text.color.a > 0) emitRun(Vec2(0), text.color);
}

void UiSystem::render(World&) {
  // A renderer asks for the overlay when it draws (queueOverlay); without one the draw
  // list is still kept current for whoever reads it.
  if (!world_.service<Draw2D>()) buildDrawList();
}

void UiSystem::queueOverlay(Draw2D& overlay) {
  buildDrawList();
  submit(overlay);
}

Rect UiSystem::spriteUv(Sprite s) const {
  float k = float(sprites_.height()) / float(atlasHeight());
  Rect uv = sprites_.uv(s);
  return {{uv.min.x, uv.min.y * k}, {uv.max.x, uv.max.y * k}};
}

Vec2 UiSystem::glyphUv(Vec2 uv) const {
  float h = float(atlasHeight());
  return {uv.x, (float(sprites_.height()) + uv.y * float(GlyphAtlas::kSize)) / h};
}

void UiSystem::composeAtlas(bool spritesPart, bool glyphsPart) {
  // Written straight into the overlay's copy of the texture: no third copy of the atlas.
  std::span<uint8_t> pixels = draw2d_->editTexture(atlasTexture_);
  const std::vector<uint8_t>& sprites = sprites_.bitmap();
  const std::vector<uint8_t>& glyphs = fonts_.atlas().bitmap();
  if (pixels.size() != sprites.size() + glyphs.size()) return;
  if (spritesPart) std::copy(sprites.begin(), sprites.end(), pixels.begin());
  if (glyphsPart) std::copy(glyphs.begin(), glyphs.end(), pixels.begin() + long(sprites.size()));
  if (spritesPart) sprites_.markUploaded();
  if (glyphsPart) fonts_.atlas().markUploaded();
}

void UiSystem::submit(Draw2D& overlay) {
  if (&overlay != draw2d_) {
    draw2d_ = &overlay;
    atlasTexture_ = TextureId{};
  }
  if (!atlasTexture_) {
    atlasTexture_ = overlay.createCoverageTexture(kAtlasWidth, atlasHeight(), nullptr);
    composeAtlas(true, true);
  } else if (sprites_.dirty() || fonts_.atlas().dirty()) {
    composeAtlas(sprites_.dirty(), fonts_.atlas().dirty());
  }
  const auto& vertices = drawList_.vertices();
  bool clipOn = false;
  Rect clip;
  for (const DrawBatch& b : drawList_.batches()) {
    if (b.clipped != clipOn || (b.clipped && (b.clip.min != clip.min || b.clip.max != clip.max))) {
      if (clipOn) overlay.popClip();
      if (b.clipped) overlay.pushClip(b.clip.min, b.clip.max);
      clipOn = b.clipped;
      clip = b.clip;
    }
    overlay.triangles(vertices.data() + b.first, b.count, b.texture == UiTexture::Atlas ? atlasTexture_ : TextureId{});
  }
  if (clipOn) overlay.popClip();
}

}  // namespace engine::ui
