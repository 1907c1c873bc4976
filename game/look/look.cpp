#include "game/look/look.h"

#include "engine/render/mesh.h"
#include "game/look/cape.h"
#include "game/look/feedback.h"
#include "game/look/marker.h"
#include "game/look/passing_text.h"

namespace game::look {

using engine::Vec3;

namespace {

// The guide arrow, pointing along +z: a flat shaft behind a wide, flat head, 1.5 m long,
// flat-shaded; seen from below or behind (the camera's usual view of it) it reads as an
// arrow, not a block.
engine::MeshData makeGuideArrow() {
  engine::MeshBuilder b;
  b.box({0, 0, -0.3f}, {0.26f, 0.12f, 0.9f});
  const Vec3 centre(0, 0, 0.45f);
  auto tri = [&](Vec3 a, Vec3 c, Vec3 d) {
    Vec3 n = glm::cross(c - a, d - a);
    if (glm::dot(n, (a + c + d) / 3.f - centre) < 0) std::swap(c, d);
    n = glm::normalize(glm::cross(c - a, d - a));
    uint32_t i = b.vertex(a, n), j = b.vertex(c, n), k = b.vertex(d, n);
    b.triangle(i, j, k);
  };
  const float w = 0.46f, t = 0.09f, baseZ = 0.15f;
  const Vec3 tip(0, 0, 0.75f);
  const Vec3 corner[4] = {{-w, -t, baseZ}, {w, -t, baseZ}, {w, t, baseZ}, {-w, t, baseZ}};
  for (int i = 0; i < 4; ++i) tri(corner[i], corner[(i + 1) % 4], tip);
  tri(corner[0], corner[1], corner[2]);
  tri(corner[0], corner[2], corner[3]);
  return b.build();
}

}  // namespace

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<HitFlash>();
  registry.add<CameraShake>();
  registry.add<Footfalls>();
  registry.add<ScreenEffects>();
  registry.add<Cape>();
  registry.add<HoverOver>();
  registry.add<TargetIndicator>();
  registry.add<MissionDressing>();
  registry.add<PassingText>();
  if (engine::MeshLibrary::global().find("guide_arrow") < 0)
    engine::MeshLibrary::global().add("guide_arrow", makeGuideArrow());
}

}  // namespace game::look
