#include "engine/render/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/heap_count.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// ---- shaders ----

const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
layout(location = 9) in vec4 iSpec;  // specular, shininess, tiling u, v
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
// The texture coordinates ride in the spare fourth components of the world position and
// the shadow-map position (the sun's projection is orthographic: no divide): each
// interpolated vec4 is set up for every triangle on the thread that draws.
out vec4 vWorld;   // xyz, u
out vec3 vNormal;
out vec4 vShadow;  // xyz, v
// What is the same over an instance is not interpolated: a software rasteriser sets up
// every interpolated value of every triangle on the thread that draws.
flat out vec4 vColor;
flat out vec3 vEmissive;
flat out vec3 vSpec;  // strength, shininess times log2 e, 1 for unlit
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Inverse-transpose of a rotation-scale matrix: rotate the normal divided by scale².
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vec2 uv;
  vColor = iColor;
  vEmissive = iEmissive.rgb;
  // Emissive alpha carries flags: 1 unlit, 2 mesh texture coordinates (else box).
  vSpec = vec3(iSpec.x, iSpec.y * 1.442695, mod(iEmissive.a + 0.5, 2.0) >= 1.0 ? 1.0 : 0.0);
  if (mod(iEmissive.a + 0.5, 4.0) >= 2.0) {
    uv = aUv * iSpec.zw;
  } else {
    // Projected on the face the normal points out of, in metres of the object's own
    // axes: a stretched cube keeps square bricks, and the pattern moves with it.
    vec3 p = aPos * sqrt(s2);
    vec3 a = abs(aNormal);
    uv = (a.x >= a.y && a.x >= a.z ? vec2(p.z, -p.y) : a.y >= a.z ? p.xz : vec2(p.x, -p.y)) * iSpec.zw;
  }
  vWorld = vec4(w.xyz, uv.x);
  vShadow = vec4((uShadowMatrix * w).xyz, uv.y);
  gl_Position = uViewProj * w;
}
)";

const char* kLitFs = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec4 vWorld;   // xyz, u
in vec3 vNormal;
in vec4 vShadow;  // xyz, v
flat in vec4 vColor;
flat in vec3 vEmissive;
flat in vec3 vSpec;
uniform sampler2D uAlbedo;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, 1 / (end - start); 0 0 for none
out vec4 fragColor;
// A software rasteriser runs both sides of every branch for the whole block of pixels,
// so nothing here is skipped by a test: each operation is paid on every pixel drawn.
float sunVisible() {
  vec3 p = vShadow.xyz;
  float inside = float(all(lessThan(abs(p.xy - 0.5), vec2(0.5))) && p.z < 1.0);
#if SHADOW_SAMPLES == 1
  float s = texture(uShadowMap, p);
#else
  float t = uShadowTexel;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(t, -t), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-t, t), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(t, t), p.z));
  s *= 0.25;
#endif
  return mix(1.0, s, inside);
}
void main() {
  // Untextured surfaces sample a white texel: cheaper than choosing not to fetch.
  vec3 albedo = vColor.rgb * texture(uAlbedo, vec2(vWorld.w, vShadow.w)).rgb;
  // One square root serves the view direction and the fog's distance.
  vec3 toCamera = uCameraPos - vWorld.xyz;
  float invDistance = inversesqrt(max(dot(toCamera, toCamera), 1e-12));
  // Back faces are culled: the normal needs no turning.
  vec3 n = normalize(vNormal);
  vec3 l = -uLightDir;
  float ndl = max(dot(n, l), 0.0);
  float sun = 1.0;
  if (uShadowOn == 1 && ndl > 0.0) sun = 1.0 - uShadowStrength * (1.0 - sunVisible());
  vec3 h = normalize(l + toCamera * invDistance);
  // cos^shininess as exp2(shininess * log2(e) * (cos - 1)): the same highlight within a
  // few per cent where it shows, without the logarithm.
  float highlight = ndl > 0.0 ? vSpec.x * exp2(vSpec.y * (min(dot(n, h), 1.0) - 1.0)) : 0.0;
  vec3 lit = albedo * (uAmbient + uLightColor * ndl * sun) + uLightColor * highlight * sun + vEmissive;
  vec3 rgb = mix(lit, albedo, vSpec.z);
  float f = clamp((dot(toCamera, toCamera) * invDistance - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(rgb, uFogColor, f), vColor.a);
}
)";

// The sky: a dome round the camera at the far plane, drawn after solid surfaces so only
// the pixels they left pay for it. Its gradient is worked out per vertex and the sun per
// pixel; the band along the horizon where the hills and the city stand is painted once
// into a strip texture (kSkyBandFs, again when its colours, shapes or the sun change)
// and shown by one texture fetch a pixel. Most of the sky is then a few operations a
// pixel: a software rasteriser pays for every one.
const char* kSkyCommon = R"(
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;  // toward the sun
uniform vec3 uSunColor;
uniform vec3 uShape;  // sun glow, hill height, skyline height
vec3 skyGradient(float e) {
  return e >= 0.0 ? mix(uHorizon, uZenith, 1.0 - (1.0 - e) * (1.0 - e) * (1.0 - e))
                  : mix(uHorizon, uGround, clamp(-e * 8.0, 0.0, 1.0));
}
// The sun's wide glow (smooth enough to work out per vertex), then its halo and disc
// over colour c (only within some 30 degrees of the sun), where `open` of the sky is
// not hidden.
vec3 sunGlow(vec3 d) {
  float s = max(dot(d, uSunDir), 0.0);
  float s2 = s * s, s4 = s2 * s2;
  return uSunColor * uShape.x * s4 * s4 * 0.2;
}
vec3 withSunDisc(vec3 c, vec3 d, float open) {
  if (uShape.x <= 0.0) return c;
  float s = max(dot(d, uSunDir), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s64 = s16 * s16 * s16 * s16;
  c += uSunColor * uShape.x * s64 * 0.45 * open;
  return mix(c, uSunColor * 1.2, smoothstep(0.9993, 0.9996, s) * open);
}
)";

const char* kSkyVs = R"(
layout(location = 0) in vec3 aDir;
layout(location = 1) in vec2 aBand;  // the band's strip: around, up
uniform mat4 uViewRotProj;  // the camera's turn and projection, without its position
out vec3 vDir;
out vec3 vColor;
out vec2 vBand;
void main() {
  vDir = aDir;
  vColor = skyGradient(aDir.y) + sunGlow(aDir);
  vBand = aBand;
  gl_Position = (uViewRotProj * vec4(aDir, 1.0)).xyww;  // on the far plane
}
)";

const char* kSkyDomeFs = R"(
in vec3 vDir;
in vec3 vColor;
in vec2 vBand;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The dome's triangles near the sun.
const char* kSkySunFs = R"(
in vec3 vDir;
in vec3 vColor;
in vec2 vBand;
out vec4 fragColor;
void main() { fragColor = vec4(withSunDisc(vColor, normalize(vDir), 1.0), 1.0); }
)";

const char* kSkyStripFs = R"(
in vec3 vDir;
in vec3 vColor;
in vec2 vBand;
uniform sampler2D uBandTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uBandTex, vBand).rgb, 1.0); }
)";

// Paints the band: one triangle over the strip texture, x around the horizon (the
// azimuth atan(z, x) from -pi to pi), y the sine of the elevation from uBand.x to .y.
const char* kSkyBandVs = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kSkyBandFs = R"(
in vec2 vUv;
uniform vec3 uSilhouette;
uniform vec2 uBand;
out vec4 fragColor;
float hash(float n) { return fract(sin(n * 12.9898) * 43758.5453); }
void main() {
  float a = (vUv.x - 0.5) * 6.2831853;
  float e = mix(uBand.x, uBand.y, vUv.y);
  float ring = sqrt(max(1.0 - e * e, 0.0));
  vec3 d = vec3(cos(a) * ring, e, sin(a) * ring);
  vec3 c = skyGradient(e);
  float aa = fwidth(e) + 1e-4;
  float hill = uShape.y * (0.085 + 0.03 * sin(a * 3.0 + 0.5) + 0.015 * sin(a * 7.0 + 1.3) + 0.007 * sin(a * 17.0 + 2.1));
  float hillMask = (1.0 - smoothstep(hill - aa, hill + aa, e)) * step(0.002, hill);
  float x = (a / 6.2831853 + 0.5) * 140.0;
  float id = floor(x), f = fract(x);
  float city = smoothstep(-0.1, 0.4, sin(a + 0.8));
  float h = 0.1 + 0.1 * hash(id) * hash(id + 7.0);
  if (hash(id + 3.0) < 0.2) h *= 0.3;
  if (f > 0.7 && hash(id + 5.0) > 0.5) h *= 0.7;
  h *= uShape.z * city;
  float cityMask = (1.0 - smoothstep(h - aa, h + aa, e)) * step(0.002, h);
  vec3 hillColor = mix(uHorizon, uSilhouette, 0.45);
  vec3 cityColor = mix(uHorizon, uSilhouette, 0.8);
  float windows = step(0.82, hash(floor(x * 3.0) + floor(e * 120.0) * 17.0)) * step(e, h - 0.01) * step(0.005, e);
  cityColor = mix(cityColor, uHorizon, 0.25 * windows);
  c = mix(c, hillColor, hillMask);
  c = mix(c, cityColor, cityMask);
  float open = 1.0 - max(hillMask, cityMask);
  fragColor = vec4(withSunDisc(c + sunGlow(d) * open, d, open), 1.0);
}
)";

const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* kShadowFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (iPosSize.w * 0.5);
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float r = dot(vCorner, vCorner);
  if (r >= 1.0) discard;
  float a = 1.0 - r;
  fragColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

const char* kOverlayVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec2 n = aPos / uScreen * 2.0 - 1.0;
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(n.x, -n.y, 0.0, 1.0);
}
)";

const char* kOverlayFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = (vUv.x < -1.0 ? vec4(1.0) : texture(uTexture, vUv)) * vColor; }
)";

// The libraries of the GL driver, those it alone brings in (its shader cache's
// compression, its compiler's helpers), and the window system it presents through.
constexpr std::initializer_list<const char*> kDriverLibraries = {
    "dri",    "gallium", "LLVM",     "mesa",   "glapi",  "GLdispatch", "GLESv2", "libEGL", "libgbm",
    "libdrm", "libxcb",  "libX11",   "libzstd", "libz3", "libelf",     "libexpat", "libsensors", "libffi"};

GLuint compile(GLenum type, const char* source, const char* what) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    logLine("Renderer: shader '", what, "' does not compile: ", log);
  }
  return s;
}

GLuint link(const char* vs, const char* fs, const char* what) {
  GLuint p = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vs, what), f = compile(GL_FRAGMENT_SHADER, fs, what);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    logLine("Renderer: shader program '", what, "' does not link: ", log);
  }
  return p;
}

template <class SkyProgram>
void linkSky(SkyProgram& sp, const char* vs, const char* fs, const char* what) {
  sp.program = link(vs, fs, what);
  GLuint p = sp.program;
  sp.viewRotProj = glGetUniformLocation(p, "uViewRotProj");
  sp.zenith = glGetUniformLocation(p, "uZenith");
  sp.horizon = glGetUniformLocation(p, "uHorizon");
  sp.ground = glGetUniformLocation(p, "uGround");
  sp.sunDir = glGetUniformLocation(p, "uSunDir");
  sp.sunColor = glGetUniformLocation(p, "uSunColor");
  sp.shape = glGetUniformLocation(p, "uShape");
  sp.silhouette = glGetUniformLocation(p, "uSilhouette");
  sp.band = glGetUniformLocation(p, "uBand");
  sp.bandTex = glGetUniformLocation(p, "uBandTex");
}

// What one mesh renderer's submesh hands the GPU: 112 bytes.
struct Instance {
  Mat4 model;
  Vec4 color;
  Vec4 emissive;  // rgb added light, a = flags: 1 unlit, 2 mesh texture coordinates
  Vec4 shine;     // specular strength, shininess, texture tiling u, v
};
static_assert(sizeof(Instance) == 112);

struct ParticleInstance {
  Vec4 posSize;
  Vec4 color;
};

// Items sort by (transparent, drawn last, mirrored, mesh, submesh, texture, category,
// distance): runs of one mesh, submesh and texture become one instanced draw. Categories
// order the run so the camera's part (visible) and the shadow's part (casters) are each
// contiguous. Key bits: 63 transparent, 62 drawn last, 61 mirrored, 40..59 mesh, 24..39
// submesh, 23 clamped texture, 16..22 texture slot (0 for none), 14..15 category, 0..13
// distance order. Within a run solid surfaces go nearest first, so what they hide fails
// the depth test before it is shaded; see-through ones go farthest first, to blend over
// what is behind.
enum Category : uint64_t { kVisibleOnly = 0, kVisibleCaster = 1, kCasterOnly = 2 };
// Radius on screen (pixels) under which a mesh is not drawn, and in the shadow map
// (texels) under which it casts no shadow.
constexpr float kSmallestPixels = 0.5f;
constexpr float kSmallestTexels = 1.0f;
constexpr int kMaxTextures = 127;
// Sorted, then the instances laid out in their order: sorting 16 bytes an item rather
// than 120.
struct Item {
  uint64_t key;
  size_t instance;  // in Gpu::gathered
};
// A mirrored (negative-scale) transform turns its faces' winding over: such renderers
// draw in runs of their own with the front face flipped.
uint64_t makeKey(bool transparent, bool last, bool mirrored, int texture, bool clamp, int mesh, size_t submesh,
                 Category c, float distance) {
  const uint64_t near = uint64_t(std::clamp(distance * 8.f, 0.f, 16383.f));  // eighths of a metre
  return (uint64_t(transparent) << 63) | (uint64_t(last) << 62) | (uint64_t(mirrored) << 61) |
         (uint64_t(mesh & 0xfffff) << 40) |
         (uint64_t(submesh & 0xffff) << 24) | (uint64_t(clamp) << 23) | (uint64_t(texture & 0x7f) << 16) |
         (uint64_t(c) << 14) | (transparent ? 16383 - near : near);
}
constexpr uint64_t kTextureBits = uint64_t(0xff) << 16;
constexpr uint64_t kWithinRunBits = 0xffff;  // category and order
Category keyCategory(uint64_t k) { return Category((k >> 14) & 3); }
bool keyTransparent(uint64_t k) { return (k >> 63) != 0; }
bool keyMirrored(uint64_t k) { return ((k >> 61) & 1) != 0; }
bool keyClamp(uint64_t k) { return ((k >> 23) & 1) != 0; }
int keyTexture(uint64_t k) { return int((k >> 16) & 0x7f); }
int keyMesh(uint64_t k) { return int((k >> 40) & 0xfffff); }
size_t keySubmesh(uint64_t k) { return size_t((k >> 24) & 0xffff); }

struct Plane {
  Vec3 n;
  float d;
};
void frustumPlanes(const Mat4& m, Plane out[6]) {
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vec3(p[i]));
    out[i] = {Vec3(p[i]) / len, p[i].w / len};
  }
}
bool sphereInFrustum(const Plane planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

void setInstanceAttributes(size_t firstInstance) {
  const char* base = reinterpret_cast<const char*>(firstInstance * sizeof(Instance));
  const GLsizei stride = sizeof(Instance);
  for (int i = 0; i < 4; ++i)
    glVertexAttribPointer(GLuint(3 + i), 4, GL_FLOAT, GL_FALSE, stride, base + 16 * i);
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, base + offsetof(Instance, color));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, base + offsetof(Instance, emissive));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, base + offsetof(Instance, shine));
}

// Makes room in the bound array buffer for `needed` items of `stride` bytes: twice that,
// and at least `least`, so a growing scene reallocates rarely. The contents go (the
// buffer is refilled every frame).
void reserveArrayBuffer(size_t& capacity, size_t needed, size_t least, size_t stride) {
  if (needed <= capacity) return;
  capacity = std::max(needed * 2, least);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * stride), nullptr, GL_DYNAMIC_DRAW);
}

// Filtering of the bound texture, clamped at its edges.
void setSampling(GLint filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Blending for straight (not premultiplied) alpha: colour weighed by the source's alpha,
// alpha laid over what is there.
void blendOver() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

}  // namespace

// ---- GPU state ----

struct Renderer::Gpu {
  struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint32_t version = 0;
  };
  struct Lit {
    GLuint program = 0;
    GLint viewProj, shadowMatrix, lightDir, lightColor, ambient, cameraPos, shadowOn, shadowStrength,
        shadowTexel, shadowMap, fogColor, fog, albedo;
    int shadowSamples = 0;  // what the program was made for
  } lit;
  // The sky's programs share their uniforms' names; `paint` fills the band's strip.
  struct SkyProgram {
    GLuint program = 0;
    GLint viewRotProj, zenith, horizon, ground, sunDir, sunColor, shape, silhouette, band, bandTex;
  };
  struct {
    SkyProgram dome, sun, strip, paint;
    GLuint vao = 0, vbo = 0, ibo = 0;
    // Index ranges one after the other: the dome away from the sun, near it, the strip.
    GLsizei plainIndices = 0, sunIndices = 0, stripIndices = 0;
    float builtFor[4] = {-1, 0, 0, 0};  // the band's top and the sun the mesh was made for
    GLuint bandTex = 0, fbo = 0;
    bool painted = false;
    float paintedWith[22] = {};  // what the strip shows: colours, shapes, sun direction
  } sky;
  GLuint emptyVao = 0;  // for triangles made in the vertex shader
  // Material textures in the order first drawn; slot i + 1 in the sort key. Holding the
  // texture keeps its address from naming another one later.
  struct TextureGpu {
    std::shared_ptr<Texture> texture;
    GLuint gl = 0;
  };
  std::vector<TextureGpu> textures;
  size_t textureBytes = 0;
  bool textureOverflowReported = false;
  GLuint samplerRepeat = 0, samplerClamp = 0;
  struct {
    GLuint program = 0;
    GLint lightViewProj;
  } shadow;
  struct {
    GLuint program = 0;
    GLint viewProj, right, up;
  } particle;
  struct {
    GLuint program = 0;
    GLint screen, texture;
  } overlay;

  // The finished frame offscreen (pictures are read from it). In a window the frame is
  // drawn straight into the window's own buffers, and this stays 0: a full-size colour
  // and depth buffer (7 MiB at 1280x720) and a copy per frame saved.
  GLuint fbo = 0, colorRb = 0, depthRb = 0;
  int fbWidth = 0, fbHeight = 0;
  // Below full resolution the world is drawn here, then stretched into the frame under
  // the overlay, which stays sharp.
  GLuint sceneFbo = 0, sceneColorRb = 0, sceneDepthRb = 0;
  int sceneWidth = 0, sceneHeight = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;  // instances
  std::vector<MeshGpu> meshes;
  GLuint particleVao = 0, particleQuad = 0, particleVbo = 0;
  size_t particleCapacity = 0;
  GLuint overlayVao = 0, overlayVbo = 0;
  size_t overlayCapacity = 0;  // vertices
  GLuint white = 0;

  // Scratch kept across frames so a steady frame does not allocate.
  std::vector<Item> items;
  std::vector<Instance> gathered;   // in the order found
  std::vector<Instance> instances;  // in the items' order, as uploaded
  std::vector<ParticleInstance> particlesBlend, particlesAdd;
};

// ---- creation ----

Renderer::Renderer(World& world, const RenderConfig& config) : world_(world), config_(config) {}

std::unique_ptr<Renderer> Renderer::create(World& world, const RenderConfig& config, std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer(world, config));
  if (!config.offscreen) {
    WindowConfig wc;
    wc.title = config.title;
    wc.width = config.width;
    wc.height = config.height;
    wc.vsync = config.vsync;
    std::string why;
    if (auto w = Window::open(wc, why)) {
      r->window_ = w.get();
      r->surface_ = std::move(w);
    } else {
      logLine("No window: ", why, ". Rendering offscreen instead; run with --headless and a scenario that "
              "takes screenshots to see frames.");
    }
  }
  (void)error;
  r->offscreenWidth_ = config.width;
  r->offscreenHeight_ = config.height;
  r->draw2d_.screen_ = Vec2(float(r->width()), float(r->height()));
  // Offscreen, the context waits for the first picture: a headless run that takes none
  // never pays its start-up time and memory.
  if (r->window_) r->ensureResources();
  return r;
}

bool Renderer::ensureSurface() {
  if (surface_) return true;
  if (surfaceFailed_) return false;
  std::string error;
  auto s = OffscreenSurface::create(offscreenWidth_, offscreenHeight_, error);
  if (!s) {
    surfaceFailed_ = true;
    logLine("Renderer: no offscreen GLES 3 context (", error, "); no pictures in this run");
    return false;
  }
  surface_ = std::move(s);
  if (system_) world_.setService<GraphicsSurface>(surface_.get());
  return true;
}

GraphicsSurface& Renderer::surface() {
  ensureSurface();
  return *surface_;
}

int Renderer::width() const { return surface_ ? surface_->width() : offscreenWidth_; }
int Renderer::height() const { return surface_ ? surface_->height() : offscreenHeight_; }

namespace {

class RenderSystem final : public System {
 public:
  explicit RenderSystem(Renderer& r) : renderer_(r) {}
  void frameStart(World&) override { renderer_.beginFrame(); }
  void animate(World& world, float) override { renderer_.simulateParticles(world.time().deltaTime()); }
  void render(World&) override {
    if (renderer_.config().renderEveryFrame) renderer_.drawFrame();
  }

 private:
  Renderer& renderer_;
};

}  // namespace

void Renderer::attach() {
  if (system_) return;
  system_ = std::make_unique<RenderSystem>(*this);
  world_.addSystem(system_.get());
  world_.setService<Renderer>(this);
  world_.setService<Draw2D>(&draw2d_);
  world_.setService<AppLifecycle>(&lifecycle());
  world_.setService<GraphicsSurface>(surface_.get());
  if (window_) world_.setService<Window>(window_);
}

Renderer::~Renderer() {
  if (system_) {
    world_.removeSystem(system_.get());
    if (world_.service<Renderer>() == this) {
      world_.setService<Renderer>(nullptr);
      world_.setService<Draw2D>(nullptr);
      world_.setService<AppLifecycle>(nullptr);
      world_.setService<GraphicsSurface>(nullptr);
      world_.setService<Window>(nullptr);
    }
  }
  // The context goes with the surface, and every GL object with it.
  gpu_.reset();
  surface_.reset();
}

void Renderer::applySettings(const Settings& settings) {
  appliedSettings_ = std::make_unique<Settings>(settings);
  quality_ = readGraphicsQuality(settings, weakDevice_);
  config_.shadowMapSize = quality_.shadowMapSize;
  config_.shadowDistance = quality_.shadowDistance;
  config_.shadowSamples = quality_.shadowSamples;
  config_.resolutionScale = quality_.resolutionScale;
  config_.frameCap = quality_.frameCap;
}

AppLifecycle& Renderer::lifecycle() { return window_ ? window_->lifecycle() : offscreenLifecycle_; }

namespace {

// The lit program, with one or four shadow map lookups a pixel.
void linkLit(Renderer::Gpu& g, int shadowSamples) {
  if (g.lit.program) glDeleteProgram(g.lit.program);
  const std::string version = "#version 300 es\n";
  const std::string fs = version + "#define SHADOW_SAMPLES " + (shadowSamples == 1 ? "1" : "4") + "\n" +
                         (kLitFs + version.size());
  g.lit.program = link(kLitVs, fs.c_str(), "lit");
  g.lit.shadowSamples = shadowSamples == 1 ? 1 : 4;
  GLuint p = g.lit.program;
  g.lit.viewProj = glGetUniformLocation(p, "uViewProj");
  g.lit.shadowMatrix = glGetUniformLocation(p, "uShadowMatrix");
  g.lit.lightDir = glGetUniformLocation(p, "uLightDir");
  g.lit.lightColor = glGetUniformLocation(p, "uLightColor");
  g.lit.ambient = glGetUniformLocation(p, "uAmbient");
  g.lit.cameraPos = glGetUniformLocation(p, "uCameraPos");
  g.lit.shadowOn = glGetUniformLocation(p, "uShadowOn");
  g.lit.shadowStrength = glGetUniformLocation(p, "uShadowStrength");
  g.lit.shadowTexel = glGetUniformLocation(p, "uShadowTexel");
  g.lit.shadowMap = glGetUniformLocation(p, "uShadowMap");
  g.lit.fogColor = glGetUniformLocation(p, "uFogColor");
  g.lit.fog = glGetUniformLocation(p, "uFog");
  g.lit.albedo = glGetUniformLocation(p, "uAlbedo");
}

}  // namespace

void Renderer::ensureResources() {
  surface_->makeCurrent();
  if (gpu_ && builtGeneration_ == surface_->contextGeneration()) return;
  // A new context: whatever GL names we held belong to the dead one.
  gpu_ = std::make_unique<Gpu>();
  for (auto& t : draw2d_.textures_) {
    t.gl = 0;
    t.dirty = true;
  }
  builtGeneration_ = surface_->contextGeneration();
  ++buildCount_;
  Gpu& g = *gpu_;
  if (!deviceKnown_) {
    deviceKnown_ = true;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string_view gpuName = name ? name : "";
    weakDevice_ = gpuName.find("llvmpipe") != std::string_view::npos ||
                  gpuName.find("softpipe") != std::string_view::npos ||
                  gpuName.find("SwiftShader") != std::string_view::npos;
    if (weakDevice_ && appliedSettings_ && !appliedSettings_->has("graphics.quality")) applySettings(Settings(*appliedSettings_));
    // The graphics driver's own allocations (per draw call, in its rasteriser) are
    // counted apart from ours; it is loaded by now.
    heapCountApart(kDriverLibraries);
  }

  linkLit(g, config_.shadowSamples);
  {
    const std::string head = "#version 300 es\nprecision highp float;\n";
    const std::string vs = head + kSkyCommon + kSkyVs;
    linkSky(g.sky.dome, vs.c_str(), (head + kSkyCommon + kSkyDomeFs).c_str(), "sky");
    linkSky(g.sky.sun, vs.c_str(), (head + kSkyCommon + kSkySunFs).c_str(), "sky sun");
    linkSky(g.sky.strip, vs.c_str(), (head + kSkyCommon + kSkyStripFs).c_str(), "sky strip");
    linkSky(g.sky.paint, kSkyBandVs, (head + kSkyCommon + kSkyBandFs).c_str(), "sky band");
  }
  glGenVertexArrays(1, &g.emptyVao);
  glGenSamplers(1, &g.samplerRepeat);
  glGenSamplers(1, &g.samplerClamp);
  for (GLuint smp : {g.samplerRepeat, g.samplerClamp}) {
    GLint wrap = smp == g.samplerClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, wrap);
  }
  g.shadow.program = link(kShadowVs, kShadowFs, "shadow");
  g.shadow.lightViewProj = glGetUniformLocation(g.shadow.program, "uLightViewProj");
  g.particle.program = link(kParticleVs, kParticleFs, "particle");
  g.particle.viewProj = glGetUniformLocation(g.particle.program, "uViewProj");
  g.particle.right = glGetUniformLocation(g.particle.program, "uRight");
  g.particle.up = glGetUniformLocation(g.particle.program, "uUp");
  g.overlay.program = link(kOverlayVs, kOverlayFs, "overlay");
  g.overlay.screen = glGetUniformLocation(g.overlay.program, "uScreen");
  g.overlay.texture = glGetUniformLocation(g.overlay.program, "uTexture");

  glGenBuffers(1, &g.instanceVbo);

  // Particles: one unit quad, instanced.
  glGenVertexArrays(1, &g.particleVao);
  glBindVertexArray(g.particleVao);
  glGenBuffers(1, &g.particleQuad);
  glBindBuffer(GL_ARRAY_BUFFER, g.particleQuad);
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &g.particleVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(2, 1);

  // Overlay vertices.
  glGenVertexArrays(1, &g.overlayVao);
  glBindVertexArray(g.overlayVao);
  glGenBuffers(1, &g.overlayVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<const void*>(offsetof(Vertex2D, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<const void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<const void*>(offsetof(Vertex2D, color)));
  glBindVertexArray(0);

  glGenTextures(1, &g.white);
  glBindTexture(GL_TEXTURE_2D, g.white);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  g.items.reserve(1024);
  g.gathered.reserve(1024);
  g.instances.reserve(1024);
  g.particlesBlend.reserve(2048);
  g.particlesAdd.reserve(2048);
}

namespace {

void releaseFramebuffer(GLuint& fbo, GLuint& color, GLuint& depth) {
  if (!fbo) return;
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  fbo = color = depth = 0;
}

void ensureFramebuffer(GLuint& fbo, GLuint& color, GLuint& depth, int& fw, int& fh, int w, int h) {
  if (fbo && fw == w && fh == h) return;
  releaseFramebuffer(fbo, color, depth);
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    logLine("Renderer: the ", w, "x", h, " frame buffer is incomplete");
  fw = w;
  fh = h;
}

void ensureFramebuffers(Renderer::Gpu& g, int w, int h, float scale, bool window) {
  if (window) {
    releaseFramebuffer(g.fbo, g.colorRb, g.depthRb);
    g.fbWidth = w;
    g.fbHeight = h;
  } else {
    ensureFramebuffer(g.fbo, g.colorRb, g.depthRb, g.fbWidth, g.fbHeight, w, h);
  }
  int sw = std::max(1, int(std::lround(float(w) * scale))), sh = std::max(1, int(std::lround(float(h) * scale)));
  if (sw == w && sh == h) {
    releaseFramebuffer(g.sceneFbo, g.sceneColorRb, g.sceneDepthRb);
    g.sceneWidth = g.sceneHeight = 0;
    return;
  }
  ensureFramebuffer(g.sceneFbo, g.sceneColorRb, g.sceneDepthRb, g.sceneWidth, g.sceneHeight, sw, sh);
}

// Frees the shadow map when shadows are off: 16 MiB at 2048 texels.
void releaseShadowMap(Renderer::Gpu& g) {
  if (!g.shadowFbo) return;
  glDeleteFramebuffers(1, &g.shadowFbo);
  glDeleteTextures(1, &g.shadowTex);
  g.shadowFbo = g.shadowTex = 0;
  g.shadowSize = 0;
}

void ensureShadowMap(Renderer::Gpu& g, int size) {
  if (g.shadowFbo && g.shadowSize == size) return;
  if (g.shadowFbo) {
    glDeleteFramebuffers(1, &g.shadowFbo);
    glDeleteTextures(1, &g.shadowTex);
  }
  glGenTextures(1, &g.shadowTex);
  glBindTexture(GL_TEXTURE_2D, g.shadowTex);
  // 16 bits: half the memory of 24 (8 MiB at 2048), and steps of a few millimetres over
  // the sun volume, which the polygon offset covers.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  setSampling(GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &g.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    logLine("Renderer: the shadow map frame buffer is incomplete");
  g.shadowSize = size;
}

Renderer::Gpu::MeshGpu& meshGpu(Renderer::Gpu& g, int index) {
  if (g.meshes.size() <= size_t(index)) g.meshes.resize(size_t(index) + 1);
  auto& m = g.meshes[size_t(index)];
  const MeshLibrary& lib = MeshLibrary::global();
  if (m.vao && m.version == lib.version(index)) return m;
  const MeshData& d = lib.mesh(index);
  if (!m.vao) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
  }
  // Interleaved position, normal, uv.
  std::vector<float> v;
  v.reserve(d.positions.size() * 8);
  for (size_t i = 0; i < d.positions.size(); ++i) {
    Vec3 n = i < d.normals.size() ? d.normals[i] : Vec3(0, 1, 0);
    Vec2 uv = i < d.uvs.size() ? d.uvs[i] : Vec2(0);
    v.insert(v.end(), {d.positions[i].x, d.positions[i].y, d.positions[i].z, n.x, n.y, n.z, uv.x, uv.y});
  }
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * 4), d.indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  for (GLuint a = 3; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  setInstanceAttributes(0);
  glBindVertexArray(0);
  m.version = lib.version(index);
  return m;
}

// The sort-key slot of a material's texture (0 for none), uploading it the first time.
int textureSlot(Renderer::Gpu& g, const std::shared_ptr<Texture>& t) {
  if (!t || t->width <= 0 || t->height <= 0) return 0;
  for (size_t i = 0; i < g.textures.size(); ++i)
    if (g.textures[i].texture == t) return g.textures[i].gl ? int(i) + 1 : 0;
  if (g.textures.size() >= size_t(kMaxTextures)) {
    if (!g.textureOverflowReported) logLine("Renderer: more than ", kMaxTextures, " textures; '", t->name, "' is drawn without");
    g.textureOverflowReported = true;
    return 0;
  }
  Renderer::Gpu::TextureGpu tg;
  tg.texture = t;
  // A file that cannot be read again keeps its slot, empty, so it is not retried each frame.
  if (!t->ensurePixels()) {
    g.textures.push_back(tg);
    return 0;
  }
  glGenTextures(1, &tg.gl);
  glBindTexture(GL_TEXTURE_2D, tg.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  t->releasePixels();
  g.textures.push_back(tg);
  g.textureBytes += t->gpuBytes();
  return int(g.textures.size());
}

}  // namespace

size_t Renderer::textureBytes() const { return gpu_ ? gpu_->textureBytes : 0; }

void Renderer::resizeOffscreen(int width, int height) {
  if (window_) return;
  offscreenWidth_ = width;
  offscreenHeight_ = height;
  if (auto* s = dynamic_cast<OffscreenSurface*>(surface_.get())) s->resize(width, height);
}

void Renderer::forceContextLoss() {
  // No context yet: nothing to lose.
  if (surface_ && surface_->recreateContext()) lifecycle().announce(AppEvent::ContextLost);
}

void Renderer::beginFrame() {
  draw2d_.clear();
  overlaySourced_ = false;
}

void Renderer::simulateParticles(float dt) {
  for (ParticleSystem* p : ParticleSystem::all())
    if (&p->world() == &world_) p->simulate(dt);
}

bool Renderer::framePending() const {
  return drawnSerial_ == 0 || drawnFrame_ != world_.time().frameCount();
}

// ---- the frame ----

void Renderer::drawFrame() {
  auto t0 = std::chrono::steady_clock::now();
  if (!ensureSurface()) return;
  composeFrame();
  // In a window the frame is only handed to the rasteriser here and shown once the next
  // frame needs the window's buffer (or the main loop has time to wait): a software
  // rasteriser then fills this one while the next frame's game logic, gathering and
  // shadow pass run on this thread, instead of after them.
  if (window_) {
    glFlush();
    unshown_ = true;
  } else {
    surface_->present();
  }
  stats_.cpuMilliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Renderer::composeFrame() {
  world_.preparePicture();
  ensureResources();
  Gpu& g = *gpu_;
  const int w = surface_->width(), h = surface_->height();
  draw2d_.screen_ = Vec2(float(w), float(h));
  // Built now rather than every frame: headless runs draw only when a picture is taken.
  if (!overlaySourced_) {
    overlaySourced_ = true;
    if (auto* source = world_.service<OverlaySource>()) source->queueOverlay(draw2d_);
  }
  stats_ = {};
  ensureFramebuffers(g, w, h, config_.resolutionScale, window_ != nullptr);
  drawScene();
  if (g.sceneFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    glBlitFramebuffer(0, 0, g.sceneWidth, g.sceneHeight, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  drawOverlay();
  drawnFrame_ = world_.time().frameCount();
  ++drawnSerial_;
}

void Renderer::presentLast() {
  if (!window_ || !gpu_ || drawnSerial_ == 0 || builtGeneration_ != surface_->contextGeneration()) return;
  surface_->makeCurrent();
  // The window's buffers hold nothing once shown: draw the same frame again (the overlay
  // queued for it is still there; particles stand still).
  composeFrame();
  surface_->present();
  unshown_ = false;
}

void Renderer::presentPending() {
  if (!unshown_) return;
  unshown_ = false;
  if (!surface_ || builtGeneration_ != surface_->contextGeneration()) return;
  surface_->present();
}

void Renderer::drawScene() {
  Gpu& g = *gpu_;
  const GLuint target = g.sceneFbo ? g.sceneFbo : g.fbo;  // 0 in a window: its own buffers
  const int w = g.sceneFbo ? g.sceneWidth : g.fbWidth, h = g.sceneFbo ? g.sceneHeight : g.fbHeight;
  Camera* cam = Camera::current(world_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The window's buffer still holds the last frame until it is shown: show it, then
  // start this one in it.
  auto startTarget = [&] {
    presentPending();
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    Color bg = cam ? cam->background : Color{0, 0, 0, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };
  if (!cam) {
    startTarget();
    return;
  }

  const float aspect = float(w) / float(h);
  const Mat4 view = cam->viewMatrix();
  const Mat4 viewProj = cam->projectionMatrix(aspect) * view;
  const Vec3 camPos = cam->transform().position();
  const Quat camRot = cam->transform().rotation();
  Plane planes[6];
  frustumPlanes(viewProj, planes);

  // ---- the sun and its shadow volume ----
  Light* light = Light::current(world_);
  Vec3 lightDir = light ? glm::normalize(light->transform().forward()) : glm::normalize(Vec3(0.35f, -1, 0.5f));
  Color lc = light ? light->color : Color{1, 0.97f, 0.92f, 1};
  float li = light ? light->intensity : 0.85f;
  Color amb = light ? light->ambient : Color{0.45f, 0.47f, 0.52f, 1};
  const bool shadows = light && light->shadows && config_.shadowMapSize > 0;
  if (!shadows) releaseShadowMap(g);
  Mat4 lightViewProj(1), lightView(1);
  float shadowRadius = 0;
  if (shadows) {
    float dist = std::min(config_.shadowDistance, cam->farClip);
    float tanHalf = std::tan(std::clamp(cam->fieldOfView, 1.f, 179.f) * 0.5f * kDeg2Rad);
    float halfH = dist * tanHalf, halfW = halfH * aspect;
    shadowRadius = std::sqrt(dist * dist * 0.25f + halfW * halfW + halfH * halfH);
    Vec3 center = camPos + camRot * Vec3(0, 0, dist * 0.5f);
    const float back = 60;  // casters this far behind the volume still throw shadows into it
    Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    lightView = glm::lookAtLH(center - lightDir * (shadowRadius + back), center, up);
    Mat4 proj = glm::orthoLH_NO(-shadowRadius, shadowRadius, -shadowRadius, shadowRadius, 0.f,
                                2 * shadowRadius + back);
    // Snap to whole texels so shadows do not crawl as the camera moves.
    Mat4 vp = proj * lightView;
    Vec4 o = vp * Vec4(0, 0, 0, 1);
    float half = float(config_.shadowMapSize) * 0.5f;
    Vec2 texel(o.x * half, o.y * half);
    Vec2 snap = (glm::round(texel) - texel) / half;
    proj[3][0] += snap.x;
    proj[3][1] += snap.y;
    lightViewProj = proj * lightView;
  }

  // ---- gather ----
  g.items.clear();
  g.gathered.clear();
  const MeshLibrary& lib = MeshLibrary::global();
  // Pixels a 1 m radius covers at 1 m on screen, and texels per metre in the shadow map:
  // the sizes each pass picks a mesh's level of detail by.
  const float screenPixels =
      float(h) * 0.5f / std::tan(std::clamp(cam->fieldOfView, 1.f, 179.f) * 0.5f * kDeg2Rad);
  const float shadowPixels = shadows ? float(config_.shadowMapSize) * 0.5f / shadowRadius : 0.f;
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (&r->world() != &world_) continue;
    const int mi = r->meshIndex();
    if (mi < 0) continue;
    const MeshData& md = lib.mesh(mi);
    const Mat4& model = r->transform().localToWorld();
    Vec3 lc0 = (md.boundsMin + md.boundsMax) * 0.5f;
    float radius = glm::length(md.boundsMax - md.boundsMin) * 0.5f;
    float scale = std::sqrt(std::max({glm::length2(Vec3(model[0])), glm::length2(Vec3(model[1])),
                                      glm::length2(Vec3(model[2]))}));
    Vec3 center = Vec3(model * Vec4(lc0, 1));
    radius *= scale;
    const float distance = glm::length(center - camPos);
    if (r->drawDistance > 0 && distance > r->drawDistance) continue;
    // A part under a pixel across (a distant guard's pupils, brows, mouth) is not
    // drawn, nor casts a shadow under a texel: what it would add is below what a pixel
    // shows, and each costs a whole mesh of vertices.
    const float pixels = radius * screenPixels / std::max(distance - radius, 0.01f);
    const float texels = radius * shadowPixels;
    bool visible = pixels >= kSmallestPixels && sphereInFrustum(planes, center, radius);
    bool caster = false;
    if (shadows && r->castShadows && texels >= kSmallestTexels) {
      Vec3 lp = Vec3(lightView * Vec4(center, 1));
      caster = std::abs(lp.x) <= shadowRadius + radius && std::abs(lp.y) <= shadowRadius + radius;
    }
    if (!visible && !caster) continue;
    ++stats_.meshInstances;
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    const bool last = r->drawLast;
    // A body of revolution needs facets as fine as its girth is wide on screen, not its
    // length: a thin bar or post takes a coarse level however tall it stands.
    float girth = 1;
    if (lib.roundAboutY(mi))
      girth = std::min(1.f, 0.5f * std::sqrt(std::max(glm::length2(Vec3(model[0])), glm::length2(Vec3(model[2])))) /
                                std::max(radius, 1e-6f));
    const int seen = visible ? lib.detailFor(mi, pixels * girth) : -1;
    const int cast = caster ? lib.detailFor(mi, texels * girth) : -1;
    for (size_t s = 0; s < md.submeshes.size(); ++s) {
      Color c = r->materialColor(s);
      const Material* m = r->material(s);
      const bool transparent = c.a < 0.999f;
      if (!visible && transparent) continue;
      int tex = m ? textureSlot(g, m->texture.ptr) : 0;
      Instance& in = g.gathered.emplace_back();
      in.model = model;
      in.color = c.vec();
      float flags = m ? (m->unlit ? 1.f : 0.f) + (m->meshUv ? 2.f : 0.f) : 0.f;
      in.emissive = m ? Vec4(m->emissive.r, m->emissive.g, m->emissive.b, flags) : Vec4(0);
      in.emissive += Vec4(Vec3(std::clamp(r->flash, 0.f, 1.f)), 0);
      in.shine = m ? Vec4(m->specular, std::max(m->shininess, 1.f), m->tiling.x, m->tiling.y) : Vec4(0.15f, 24, 1, 1);
      const size_t at = g.gathered.size() - 1;
      const bool casts = caster && !transparent;
      // One item serves both passes when they draw the same level; else one each.
      if (visible && casts && seen == cast) {
        g.items.push_back(
            {makeKey(transparent, last, mirrored, tex, tex && m->clamp, seen, s, kVisibleCaster, distance), at});
        continue;
      }
      if (visible)
        g.items.push_back({makeKey(transparent, last, mirrored, tex, tex && m->clamp, seen, s, kVisibleOnly, distance), at});
      if (casts)
        g.items.push_back({makeKey(transparent, last, mirrored, tex, tex && m->clamp, cast, s, kCasterOnly, distance), at});
    }
  }
  std::sort(g.items.begin(), g.items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  g.instances.clear();
  for (const Item& it : g.items) g.instances.push_back(g.gathered[it.instance]);
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  reserveArrayBuffer(g.instanceCapacity, g.instances.size(), 1024, sizeof(Instance));
  if (!g.instances.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(g.instances.size() * sizeof(Instance)), g.instances.data());

  // Runs of one (transparent, texture, mesh, submesh); `shadowPass` picks the part of
  // each run it draws. The shadow pass ignores textures, so its runs span them.
  auto forEachRun = [&](bool transparentRuns, bool shadowPass, auto&& draw) {
    const uint64_t groupMask = shadowPass ? ~(kTextureBits | kWithinRunBits) : ~kWithinRunBits;
    size_t i = 0, n = g.items.size();
    while (i < n) {
      uint64_t group = g.items[i].key & groupMask;
      size_t end = i;
      while (end < n && (g.items[end].key & groupMask) == group) ++end;
      if (keyTransparent(group) == transparentRuns) {
        size_t a = i, b = end;
        if (!shadowPass) {
          while (b > a && keyCategory(g.items[b - 1].key) == kCasterOnly) --b;
          if (b > a) draw(g.items[i].key, a, b - a);
        } else {
          // Casters of several textures interleave with the camera's items: draw each
          // contiguous stretch of casters.
          while (a < b) {
            while (a < b && keyCategory(g.items[a].key) == kVisibleOnly) ++a;
            size_t c = a;
            while (c < b && keyCategory(g.items[c].key) != kVisibleOnly) ++c;
            if (c > a) draw(g.items[a].key, a, c - a);
            a = c;
          }
        }
      }
      i = end;
    }
  };
  int boundTexture = -1;
  bool boundClamp = false;
  auto bindTexture = [&](uint64_t key) {
    int t = keyTexture(key);
    bool clamp = keyClamp(key);
    if (t == boundTexture && clamp == boundClamp) return;
    boundTexture = t;
    boundClamp = clamp;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, t ? g.textures[size_t(t - 1)].gl : g.white);
    glBindSampler(1, t ? (clamp ? g.samplerClamp : g.samplerRepeat) : 0);
    glActiveTexture(GL_TEXTURE0);
  };
  auto drawRun = [&](uint64_t key, size_t first, size_t count) {
    const int mi = keyMesh(key);
    const size_t sub = keySubmesh(key);
    const bool mirrored = keyMirrored(key);
    auto& mg = meshGpu(g, mi);
    // Our winding is clockwise on screen in a left-handed view.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    const SubMesh& sm = lib.mesh(mi).submeshes[sub];
    glBindVertexArray(mg.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    setInstanceAttributes(first);
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(uintptr_t(sm.firstIndex) * 4), GLsizei(count));
    ++stats_.drawCalls;
    stats_.triangles += int(sm.indexCount / 3 * count);
  };

  // ---- shadow pass ----
  if (shadows) {
    ensureShadowMap(g, config_.shadowMapSize);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Only faces toward the sun cast: half the triangles rasterised, and a one-sided
    // quad casts from the side it is seen from.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    glUseProgram(g.shadow.program);
    glUniformMatrix4fv(g.shadow.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    forEachRun(false, true, drawRun);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  startTarget();

  // ---- main pass ----
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  if (g.lit.shadowSamples != (config_.shadowSamples == 1 ? 1 : 4)) linkLit(g, config_.shadowSamples);
  glUseProgram(g.lit.program);
  glUniformMatrix4fv(g.lit.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  const Mat4 shadowMatrix = bias * lightViewProj;
  glUniformMatrix4fv(g.lit.shadowMatrix, 1, GL_FALSE, &shadowMatrix[0][0]);
  glUniform3f(g.lit.lightDir, lightDir.x, lightDir.y, lightDir.z);
  glUniform3f(g.lit.lightColor, lc.r * li, lc.g * li, lc.b * li);
  glUniform3f(g.lit.ambient, amb.r, amb.g, amb.b);
  glUniform3f(g.lit.cameraPos, camPos.x, camPos.y, camPos.z);
  glUniform1i(g.lit.shadowOn, shadows ? 1 : 0);
  glUniform1f(g.lit.shadowStrength, light ? std::clamp(light->shadowStrength, 0.f, 1.f) : 0.f);
  glUniform1f(g.lit.shadowTexel, shadows ? 0.5f / float(config_.shadowMapSize) : 0.f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowTex : 0);
  glUniform1i(g.lit.shadowMap, 0);
  Fog* fog = Fog::current(world_);
  glUniform3f(g.lit.fogColor, fog ? fog->color.r : 0, fog ? fog->color.g : 0, fog ? fog->color.b : 0);
  glUniform2f(g.lit.fog, fog ? fog->start : 0, fog ? 1.f / std::max(fog->end - fog->start, 1e-3f) : 0.f);
  glUniform1i(g.lit.albedo, 1);
  auto drawLit = [&](uint64_t key, size_t first, size_t count) {
    bindTexture(key);
    drawRun(key, first, count);
  };
  forEachRun(false, false, drawLit);
  if (Sky* sky = Sky::current(world_)) {
    Mat4 turn = view;
    turn[3] = Vec4(0, 0, 0, 1);
    drawSky(*sky, cam->projectionMatrix(aspect) * turn, lightDir, fog);
  }
  // See-through surfaces after solid ones, blended, not hiding what is behind them.
  glEnable(GL_BLEND);
  blendOver();
  glDepthMask(GL_FALSE);
  forEachRun(true, false, drawLit);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE1);
  glBindSampler(1, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);

  drawParticles(viewProj, camRot * Vec3(1, 0, 0), camRot * Vec3(0, 1, 0));
}

namespace {

// The sky's colours, shapes and sun, in the order the strip remembers them by.
struct SkyLook {
  float v[22];
  SkyLook(const Sky& sky, Color horizon, Vec3 lightDir)
      : v{sky.zenith.r,   sky.zenith.g,     sky.zenith.b,     horizon.r,        horizon.g,       horizon.b,
          sky.ground.r,   sky.ground.g,     sky.ground.b,     sky.sunColor.r,   sky.sunColor.g,  sky.sunColor.b,
          sky.silhouette.r, sky.silhouette.g, sky.silhouette.b, sky.sunGlow,    sky.hills,       sky.skyline,
          lightDir.x,     lightDir.y,       lightDir.z,       1} {}
};

template <class SkyProgram>
void setSkyUniforms(const SkyProgram& p, const Sky& sky, Color horizon, Vec3 lightDir) {
  glUniform3f(p.zenith, sky.zenith.r, sky.zenith.g, sky.zenith.b);
  glUniform3f(p.horizon, horizon.r, horizon.g, horizon.b);
  glUniform3f(p.ground, sky.ground.r, sky.ground.g, sky.ground.b);
  glUniform3f(p.sunDir, -lightDir.x, -lightDir.y, -lightDir.z);
  glUniform3f(p.sunColor, sky.sunColor.r, sky.sunColor.g, sky.sunColor.b);
  glUniform3f(p.silhouette, sky.silhouette.r, sky.silhouette.g, sky.silhouette.b);
  glUniform3f(p.shape, sky.sunGlow, sky.hills, sky.skyline);
}

// Sines of the elevation the band spans: a little below the horizon up to the tallest
// hill or building (the band painter's shapes stay under 0.21 of their heights).
constexpr float kBandBottom = -0.02f;
float bandTop(const Sky& sky) {
  float tallest = std::max(sky.hills, sky.skyline);
  return tallest > 0 ? 0.21f * tallest + 0.01f : kBandBottom;
}

// The dome (rings from the band's top up to the zenith and from its bottom down to the
// nadir) and the band's strip between, as unit directions; 32 slices around. The dome's
// triangles within about 30 degrees of the sun come after the others: only they work
// out its halo and disc per pixel.
void buildSkyMesh(Renderer::Gpu& g, float top, Vec3 sunDir) {
  constexpr int kSlices = 32;
  constexpr float kNearSun = 0.85f;  // cosine
  std::vector<float> v;  // direction xyz, strip u v
  std::vector<uint16_t> plain, sunny, strip;
  auto ring = [&](float e, float stripV) {
    const auto first = uint16_t(v.size() / 5);
    const float r = std::sqrt(std::max(1 - e * e, 0.f));
    for (int j = 0; j <= kSlices; ++j) {
      // Azimuth atan(z, x) from -pi to pi, as the strip texture runs.
      float u = float(j) / kSlices, a = (u - 0.5f) * 2 * kPi;
      v.insert(v.end(), {std::cos(a) * r, e, std::sin(a) * r, u, stripV});
    }
    return first;
  };
  auto nearSun = [&](uint16_t i) { return glm::dot(Vec3(v[i * 5u], v[i * 5u + 1], v[i * 5u + 2]), sunDir) > kNearSun; };
  // Quads between two rings (the sky is drawn without culling).
  auto join = [&](uint16_t lower, uint16_t upper, std::vector<uint16_t>* to) {
    for (int j = 0; j < kSlices; ++j) {
      auto a = uint16_t(lower + j), b = uint16_t(upper + j);
      const uint16_t quad[6] = {a, uint16_t(a + 1), uint16_t(b + 1), a, uint16_t(b + 1), b};
      std::vector<uint16_t>& out =
          to ? *to : (nearSun(a) || nearSun(uint16_t(a + 1)) || nearSun(b) || nearSun(uint16_t(b + 1)) ? sunny : plain);
      out.insert(out.end(), quad, quad + 6);
    }
  };
  const float bottom = std::min(kBandBottom, top);
  // Denser where the gradient bends: near the horizon and, below it, where the ground
  // colour takes over.
  const float up[] = {0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.f};
  const float down[] = {-0.06f, -0.125f, -0.4f, -1.f};
  uint16_t prev = ring(top, 1);
  for (float e : up)
    if (e > top) {
      uint16_t next = ring(e, 1);
      join(prev, next, nullptr);
      prev = next;
    }
  prev = ring(bottom, 0);
  for (float e : down) {
    uint16_t next = ring(e, 0);
    join(next, prev, nullptr);
    prev = next;
  }
  if (top > bottom) join(ring(bottom, 0), ring(top, 1), &strip);
  g.sky.plainIndices = GLsizei(plain.size());
  g.sky.sunIndices = GLsizei(sunny.size());
  g.sky.stripIndices = GLsizei(strip.size());
  plain.insert(plain.end(), sunny.begin(), sunny.end());
  plain.insert(plain.end(), strip.begin(), strip.end());
  if (!g.sky.vao) {
    glGenVertexArrays(1, &g.sky.vao);
    glGenBuffers(1, &g.sky.vbo);
    glGenBuffers(1, &g.sky.ibo);
  }
  glBindVertexArray(g.sky.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.sky.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.sky.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(plain.size() * 2), plain.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  const float built[4] = {top, sunDir.x, sunDir.y, sunDir.z};
  std::memcpy(g.sky.builtFor, built, sizeof built);
}

}  // namespace

void Renderer::drawSky(const Sky& sky, const Mat4& viewRotProj, Vec3 lightDir, const Fog* fog) {
  Gpu& g = *gpu_;
  const Color horizon = fog ? fog->color : sky.horizon;
  const float top = bandTop(sky);
  // Without a glow no triangle is near the sun.
  const Vec3 sunDir = sky.sunGlow > 0 ? -lightDir : Vec3(0);
  const float want[4] = {top, sunDir.x, sunDir.y, sunDir.z};
  if (!g.sky.vao || std::memcmp(want, g.sky.builtFor, sizeof want) != 0) buildSkyMesh(g, top, sunDir);
  if (g.sky.stripIndices) paintSkyBand(sky, lightDir, fog);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glBindVertexArray(g.sky.vao);
  auto draw = [&](const auto& p, GLsizei first, GLsizei count) {
    if (!count) return;
    glUseProgram(p.program);
    glUniformMatrix4fv(p.viewRotProj, 1, GL_FALSE, &viewRotProj[0][0]);
    setSkyUniforms(p, sky, horizon, lightDir);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(uintptr_t(first) * 2));
    ++stats_.drawCalls;
    stats_.triangles += count / 3;
  };
  draw(g.sky.dome, 0, g.sky.plainIndices);
  draw(g.sky.sun, g.sky.plainIndices, g.sky.sunIndices);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, g.sky.bandTex);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(g.sky.strip.program);
  glUniform1i(g.sky.strip.bandTex, 2);
  draw(g.sky.strip, g.sky.plainIndices + g.sky.sunIndices, g.sky.stripIndices);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glUseProgram(g.lit.program);
}

void Renderer::paintSkyBand(const Sky& sky, Vec3 lightDir, const Fog* fog) {
  Gpu& g = *gpu_;
  const Color horizon = fog ? fog->color : sky.horizon;
  const SkyLook look(sky, horizon, lightDir);
  if (g.sky.painted && std::memcmp(look.v, g.sky.paintedWith, sizeof look.v) == 0) return;
  g.sky.painted = true;
  std::memcpy(g.sky.paintedWith, look.v, sizeof look.v);
  // 2048 x 128 texels (1 MiB): 5.7 a degree around, 10 a degree up, about what a
  // 1280 x 720 view of 60 degrees shows.
  constexpr int kAround = 2048, kUp = 128;
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (!g.sky.bandTex) {
    glGenTextures(1, &g.sky.bandTex);
    glBindTexture(GL_TEXTURE_2D, g.sky.bandTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAround, kUp, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &g.sky.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.sky.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.sky.bandTex, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, g.sky.fbo);
  glViewport(0, 0, kAround, kUp);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(g.sky.paint.program);
  setSkyUniforms(g.sky.paint, sky, horizon, lightDir);
  glUniform2f(g.sky.paint.band, kBandBottom, g.sky.builtFor[0]);
  glBindVertexArray(g.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void Renderer::drawParticles(const Mat4& viewProj, Vec3 camRight, Vec3 camUp) {
  Gpu& g = *gpu_;
  g.particlesBlend.clear();
  g.particlesAdd.clear();
  for (ParticleSystem* ps : ParticleSystem::all()) {
    if (&ps->world() != &world_ || ps->particles().empty()) continue;
    const ParticlePreset* preset = ps->activePreset();
    if (!preset) continue;
    auto& out = preset->additive ? g.particlesAdd : g.particlesBlend;
    for (const auto& p : ps->particles()) {
      Color c = ps->colorOf(p);
      out.push_back({Vec4(p.position, ps->sizeOf(p)), c.vec()});
    }
  }
  size_t total = g.particlesBlend.size() + g.particlesAdd.size();
  stats_.particles = int(total);
  if (total == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
  reserveArrayBuffer(g.particleCapacity, total, 2048, sizeof(ParticleInstance));
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(g.particlesBlend.size() * sizeof(ParticleInstance)),
                  g.particlesBlend.data());
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.particlesBlend.size() * sizeof(ParticleInstance)),
                  GLsizeiptr(g.particlesAdd.size() * sizeof(ParticleInstance)), g.particlesAdd.data());
  glUseProgram(g.particle.program);
  glUniformMatrix4fv(g.particle.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(g.particle.right, camRight.x, camRight.y, camRight.z);
  glUniform3f(g.particle.up, camUp.x, camUp.y, camUp.z);
  glBindVertexArray(g.particleVao);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  auto draw = [&](size_t first, size_t count) {
    if (!count) return;
    const size_t stride = sizeof(ParticleInstance);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(first * stride));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(first * stride + offsetof(ParticleInstance, color)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(count));
    ++stats_.drawCalls;
    stats_.triangles += int(count * 2);
  };
  blendOver();
  draw(0, g.particlesBlend.size());
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  draw(g.particlesBlend.size(), g.particlesAdd.size());
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void Renderer::uploadTextures() {
  for (auto& t : draw2d_.textures_) {
    if (!t.dirty) continue;
    t.dirty = false;
    if (!t.live) {
      if (t.gl) glDeleteTextures(1, &t.gl);
      t.gl = 0;
      continue;
    }
    bool fresh = t.gl == 0;
    if (fresh) glGenTextures(1, &t.gl);
    glBindTexture(GL_TEXTURE_2D, t.gl);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool coverage = t.channels == 1;
    const GLenum format = coverage ? GL_RED : GL_RGBA;
    if (fresh) {
      glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, t.width, t.height, 0, format, GL_UNSIGNED_BYTE,
                   t.pixels.data());
      setSampling(t.smooth ? GL_LINEAR : GL_NEAREST);
      if (coverage) {
        // Read as white with the byte as alpha.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
      }
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, format, GL_UNSIGNED_BYTE, t.pixels.data());
    }
  }
}

void Renderer::drawOverlay() {
  Gpu& g = *gpu_;
  uploadTextures();
  const auto& verts = draw2d_.vertices_;
  stats_.overlayVertices = int(verts.size());
  if (verts.empty()) return;
  const int h = surface_->height();
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  blendOver();
  glUseProgram(g.overlay.program);
  glUniform2f(g.overlay.screen, draw2d_.screen_.x, draw2d_.screen_.y);
  glUniform1i(g.overlay.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
  reserveArrayBuffer(g.overlayCapacity, verts.size(), 16384, sizeof(Vertex2D));
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(verts.size() * sizeof(Vertex2D)), verts.data());
  for (const auto& c : draw2d_.commands_) {
    if (c.clip >= 0) {
      const auto& r = draw2d_.clips_[size_t(c.clip)];
      glEnable(GL_SCISSOR_TEST);
      int x0 = int(std::floor(r.min.x)), y0 = int(std::floor(r.min.y));
      int x1 = int(std::ceil(r.max.x)), y1 = int(std::ceil(r.max.y));
      glScissor(x0, h - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    const auto& tex = draw2d_.textures_[c.texture];
    glBindTexture(GL_TEXTURE_2D, c.texture && tex.gl ? tex.gl : g.white);
    glDrawArrays(GL_TRIANGLES, GLint(c.first), GLsizei(c.count));
    ++stats_.drawCalls;
    stats_.triangles += int(c.count / 3);
  }
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// ---- pictures ----

Image Renderer::capture() {
  if (!ensureSurface()) return {};
  // A window's back buffer is gone once presented: draw the frame again and read it
  // before it is shown.
  if (window_) composeFrame();
  else if (framePending()) drawFrame();
  ensureResources();
  Gpu& g = *gpu_;
  Image img;
  img.width = g.fbWidth;
  img.height = g.fbHeight;
  img.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL rows run from the bottom; pictures from the top.
  const size_t row = size_t(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = img.rgba.data() + size_t(y) * row;
    uint8_t* b = img.rgba.data() + size_t(img.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // The frame buffer's alpha is whatever blending left; a picture is opaque.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool Renderer::screenshot(const std::string& path) { return writePng(path, capture()); }

}  // namespace engine
