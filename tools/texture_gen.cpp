// Makes every surface texture the world is painted with, from arithmetic alone: hashed
// value noise, a few octaves of it, and the patterns of bricks, planks and tiles. Run by
// the build; the same binary always writes the same bytes.
//
//   texture_gen OUTPUT_DIR        writes OUTPUT_DIR/NAME.png for every texture below
//
// Every texture tiles seamlessly (noise is sampled on a torus of whole lattice cells).
// Textures meant to be tinted by their material (painted metal, tiles, fabric) are
// light and nearly grey; the others carry their own colour.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
  float r, g, b;
};
Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float smooth(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
float hash01(uint32_t x, uint32_t y, uint32_t seed) { return float(hash(x, y, seed) & 0xffffff) / 16777215.f; }

// Value noise with `cells` lattice cells across the unit square, wrapping at its edges.
float noise(float u, float v, int cells, uint32_t seed) {
  float x = u * float(cells), y = v * float(cells);
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int i, int j) {
    uint32_t a = uint32_t(((i % cells) + cells) % cells), b = uint32_t(((j % cells) + cells) % cells);
    return hash01(a, b, seed);
  };
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Octaves of noise from `cells` up, each twice as fine and half as strong; 0..1.
float fbm(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += noise(u, v, cells << o, seed + uint32_t(o) * 101u) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

using Painter = std::function<Rgb(float u, float v)>;

bool write(const std::string& dir, const char* name, int size, const Painter& paint) {
  std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb c = paint((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
      uint8_t* p = px.data() + (size_t(y) * size_t(size) + size_t(x)) * 4;
      p[0] = uint8_t(std::lround(clamp01(c.r) * 255));
      p[1] = uint8_t(std::lround(clamp01(c.g) * 255));
      p[2] = uint8_t(std::lround(clamp01(c.b) * 255));
      p[3] = 255;
    }
  std::string path = dir + "/" + name + ".png";
  if (!stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4)) {
    std::fprintf(stderr, "texture_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Cast concrete: grey with mottling, fine grit, pits and the seams of the formwork.
Rgb concrete(float u, float v) {
  float m = fbm(u, v, 4, 5, 1);
  float grit = hash01(uint32_t(u * 512), uint32_t(v * 512), 2);
  float pit = grit > 0.985f ? 0.75f : 1.f;
  float seam = std::min(std::abs(v - 0.5f), std::min(v, 1 - v)) < 0.004f ? 0.8f : 1.f;
  float stain = smooth(0.55f, 0.8f, fbm(u, v, 2, 3, 3)) * 0.12f;
  float k = (0.78f + (m - 0.5f) * 0.3f + (grit - 0.5f) * 0.06f - stain) * pit * seam;
  return Rgb{0.62f, 0.61f, 0.58f} * (k / 0.78f);
}

// Red brick in running bond: 8 courses of 4 bricks, mortar joints, each brick its own shade.
Rgb brick(float u, float v) {
  const int rows = 8, cols = 4;
  float y = v * rows;
  int row = int(y);
  float x = u * cols + (row % 2 ? 0.5f : 0.f);
  int col = int(std::floor(x)) % cols;
  float fx = x - std::floor(x), fy = y - float(row);
  float joint = std::min(std::min(fx, 1 - fx) * 4.f, std::min(fy, 1 - fy));  // in brick heights
  float shade = hash01(uint32_t(col), uint32_t(row), 11);
  Rgb b = mix(Rgb{0.55f, 0.22f, 0.15f}, Rgb{0.68f, 0.34f, 0.22f}, shade);
  if (hash01(uint32_t(col), uint32_t(row), 12) > 0.85f) b = b * 0.75f;  // a burnt one
  float n = fbm(u, v, 8, 4, 13);
  b = b * (0.85f + n * 0.3f);
  Rgb mortar = Rgb{0.62f, 0.6f, 0.55f} * (0.85f + fbm(u, v, 16, 2, 14) * 0.3f);
  return mix(mortar, b, smooth(0.06f, 0.12f, joint));
}

// Painted steel panels: rivets, panel seams, scratches and chips showing dark metal.
Rgb paintedMetal(float u, float v) {
  float fx = std::fmod(u * 2, 1.f), fy = std::fmod(v * 2, 1.f);
  float seam = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
  float k = 0.9f + (fbm(u, v, 4, 3, 21) - 0.5f) * 0.12f;
  if (seam < 0.01f) k *= 0.6f;
  float rx = std::fmod(u * 16, 1.f) - 0.5f, ry = seam < 0.06f ? std::fmod(v * 16, 1.f) - 0.5f : 1.f;
  if (seam > 0.02f && seam < 0.06f && rx * rx + ry * ry < 0.05f) k *= 1.1f;  // rivet heads
  float chip = fbm(u, v, 8, 4, 22);
  Rgb paint = Rgb{0.9f, 0.9f, 0.88f} * k;
  return mix(paint, Rgb{0.25f, 0.23f, 0.22f}, smooth(0.7f, 0.74f, chip));
}

// Rusted iron: orange-brown flakes with darker streaks running down.
Rgb rust(float u, float v) {
  float n = fbm(u, v, 4, 5, 31);
  float streak = fbm(u * 8, v, 1, 3, 32);
  Rgb a{0.42f, 0.2f, 0.1f}, b{0.62f, 0.34f, 0.14f}, dark{0.18f, 0.12f, 0.1f};
  Rgb c = mix(a, b, n);
  return mix(c, dark, smooth(0.5f, 0.8f, streak) * 0.6f);
}

// Asphalt: near-black binder with light and dark stone grains and patches of wear.
Rgb asphalt(float u, float v) {
  float g = hash01(uint32_t(u * 512), uint32_t(v * 512), 41);
  float wear = fbm(u, v, 3, 4, 42);
  float k = 0.3f + (wear - 0.5f) * 0.1f;
  if (g > 0.93f) k += 0.12f;
  else if (g < 0.05f) k -= 0.06f;
  return Rgb{k, k, k * 1.04f};
}

// A two-lane road, 8 m across when its material tiles it once: the road's middle is
// the texture's edge (a dashed centre line), its sides a solid white line near u 0.5.
Rgb asphaltLines(float u, float v) {
  Rgb c = asphalt(u, v);
  Rgb paint = Rgb{0.86f, 0.85f, 0.8f} * (0.85f + fbm(u, v, 16, 2, 43) * 0.2f);
  float du = std::min(u, 1 - u);
  bool centre = du < 0.012f && std::fmod(v * 4, 1.f) < 0.55f;
  bool side = std::abs(std::abs(u - 0.5f) - 0.035f) < 0.009f;
  if (centre) c = Rgb{0.86f, 0.72f, 0.2f} * (0.85f + fbm(u, v, 16, 2, 44) * 0.2f);
  if (side) c = paint;
  return c;
}

// Trampled grass: tufts of several greens over earth showing through.
Rgb grass(float u, float v) {
  float n = fbm(u, v, 6, 5, 51);
  float blade = hash01(uint32_t(u * 256), uint32_t(v * 128), 52);
  Rgb c = mix(Rgb{0.2f, 0.33f, 0.12f}, Rgb{0.38f, 0.52f, 0.2f}, n);
  c = c * (0.8f + blade * 0.35f);
  float bare = smooth(0.62f, 0.72f, fbm(u, v, 3, 3, 53));
  return mix(c, Rgb{0.38f, 0.3f, 0.2f}, bare * 0.7f);
}

// Packed earth with pebbles.
Rgb dirt(float u, float v) {
  float n = fbm(u, v, 5, 5, 61);
  Rgb c = mix(Rgb{0.36f, 0.27f, 0.18f}, Rgb{0.5f, 0.4f, 0.28f}, n);
  float cx = u * 24, cy = v * 24;
  float px = cx - std::floor(cx) - 0.5f, py = cy - std::floor(cy) - 0.5f;
  float h = hash01(uint32_t(cx), uint32_t(cy), 62);
  if (h > 0.7f && px * px + py * py < 0.06f * h) c = Rgb{0.55f, 0.52f, 0.48f} * (0.8f + h * 0.3f);
  return c;
}

// Square floor or wall tiles, 4 × 4, light grout, each tile a touch different.
Rgb tiles(float u, float v) {
  float x = u * 4, y = v * 4;
  float fx = x - std::floor(x), fy = y - std::floor(y);
  float joint = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
  float shade = hash01(uint32_t(x), uint32_t(y), 71);
  Rgb t = Rgb{0.92f, 0.92f, 0.9f} * (0.9f + shade * 0.1f - fbm(u, v, 8, 3, 72) * 0.06f);
  return mix(Rgb{0.55f, 0.55f, 0.52f}, t, smooth(0.015f, 0.03f, joint));
}

// One face of a wooden crate: a frame of boards, boards inside, a diagonal brace.
Rgb crate(float u, float v) {
  auto wood = [](float a, float b, uint32_t seed) {
    float grain = std::sin((a * 40 + fbm(a, b, 4, 3, seed) * 6) * 3.14159f) * 0.5f + 0.5f;
    return mix(Rgb{0.5f, 0.34f, 0.18f}, Rgb{0.66f, 0.48f, 0.28f}, grain * 0.6f + fbm(a, b, 8, 2, seed + 1) * 0.4f);
  };
  const float f = 0.12f;
  bool frame = u < f || u > 1 - f || v < f || v > 1 - f;
  bool brace = std::abs(u - v) < f * 0.7f;
  Rgb c;
  if (frame) c = (u < f || u > 1 - f) ? wood(v, u, 81) : wood(u, v, 82);
  else if (brace) c = wood((u + v) * 0.5f, u - v, 83) * 1.05f;
  else {
    float plank = std::floor(v * 5);
    c = wood(u, v + plank * 0.37f, 84 + uint32_t(plank)) * 0.9f;
    if (std::fmod(v * 5, 1.f) < 0.04f) c = c * 0.5f;
  }
  // Dark gaps around the frame and the brace.
  float edge = std::min({std::abs(u - f), std::abs(u - (1 - f)), std::abs(v - f), std::abs(v - (1 - f))});
  if (edge < 0.008f || (!frame && std::abs(std::abs(u - v) - f * 0.7f) < 0.008f)) c = c * 0.45f;
  float nail = 0;
  for (float a : {f * 0.5f, 1 - f * 0.5f})
    for (float b : {f * 0.5f, 1 - f * 0.5f}) nail = std::max(nail, 1 - smooth(0.004f, 0.012f, std::hypot(u - a, v - b)));
  return mix(c, Rgb{0.2f, 0.2f, 0.22f}, nail);
}

// Woven cloth: a twill weave with slub threads; light grey so uniforms tint it.
Rgb fabric(float u, float v) {
  const int threads = 96;
  float x = u * threads, y = v * threads;
  int ix = int(x), iy = int(y);
  bool warp = ((ix + iy) % 4) < 2;
  float along = warp ? y - std::floor(y) : x - std::floor(x);
  float k = 0.82f + std::sin(along * 3.14159f) * 0.12f;
  k *= 0.92f + hash01(uint32_t(warp ? ix : iy), warp ? 1u : 2u, 91) * 0.1f;
  k *= 0.95f + fbm(u, v, 8, 3, 92) * 0.08f;
  return Rgb{k, k, k * 0.98f};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: texture_gen OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct Entry {
    const char* name;
    int size;
    Painter paint;
  };
  const Entry all[] = {
      {"concrete", 512, concrete}, {"brick", 512, brick},     {"painted_metal", 256, paintedMetal},
      {"rust", 256, rust},         {"asphalt", 512, asphalt}, {"asphalt_lines", 512, asphaltLines},
      {"grass", 256, grass},       {"dirt", 256, dirt},       {"tiles", 256, tiles},
      {"crate", 256, crate},       {"fabric", 256, fabric},
  };
  for (const auto& e : all)
    if (!write(dir, e.name, e.size, e.paint)) return 1;
  return 0;
}
