/*
 * Turns UTF-8 labels into glyph quads over one shared coverage bitmap. Once the faces are loaded,
 * layout decodes the text, measures each glyph, splits the codepoints into lines and asks the
 * atlas for each glyph, which is rasterised when first met. The atlas's generation ties runs to
 * the bitmap: a run records it, and a later value means the run's texture coordinates are stale.
 * Layout works in member scratch vectors, so one library lays out one label at a time.
 */
#include "engine/ui/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

#ifndef IRONHOLD_GENERATED_DIR
#define IRONHOLD_GENERATED_DIR ""
#endif

namespace engine::ui {

// stbtt_fontinfo keeps a pointer into the file's bytes and reads them on later queries, so the two
// must live and die together.
struct Font::Data {
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
};

Font::Font() = default;
Font::~Font() = default;

bool Font::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  auto d = std::make_unique<Data>();
  d->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = d->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(d->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&d->info, d->bytes.data(), offset)) {
    error = path + " is not a TrueType font";
    return false;
  }
  stbtt_GetFontVMetrics(&d->info, &ascent_, &descent_, &lineGap_);
  data_ = std::move(d);
  asciiGlyphs_.assign(128, -1);
  return true;
}

float Font::scaleForEm(float pixels) const { return stbtt_ScaleForMappingEmToPixels(&data_->info, pixels); }

int Font::glyphIndex(uint32_t codepoint) const {
  if (codepoint < 128) {
    int& g = asciiGlyphs_[codepoint];
    // -1 marks a codepoint not looked up yet; 0, the font's missing-glyph index, is a cached
    // answer like any other.
    if (g < 0) g = stbtt_FindGlyphIndex(&data_->info, int(codepoint));
    return g;
  }
  return stbtt_FindGlyphIndex(&data_->info, int(codepoint));
}

int Font::advance(int glyph) const {
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&data_->info, glyph, &adv, &lsb);
  return adv;
}

int Font::kern(int glyph, int nextGlyph) const { return stbtt_GetGlyphKernAdvance(&data_->info, glyph, nextGlyph); }

void Font::glyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const {
  stbtt_GetGlyphBitmapBox(&data_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
}

void Font::renderGlyph(int glyph, float scale, uint8_t* out, int w, int h, int stride) const {
  stbtt_MakeGlyphBitmap(&data_->info, out, w, h, stride, scale, scale, glyph);
}

// ---- atlas ----

GlyphAtlas::GlyphAtlas() : coverage_(size_t(kSize) * kSize, 0) {
  glyphs_.reserve(512);
}

void GlyphAtlas::reset() {
  glyphs_.clear();
  std::fill(coverage_.begin(), coverage_.end(), uint8_t(0));
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  ++generation_;
  dirty_ = true;
}

const Glyph& GlyphAtlas::get(const Font& font, int face, int glyph, int pixels) {
  // The glyph starts at bit 24, the pixel size takes bits 4 to 19 and the face bits 0 to 3, so one
  // glyph at two sizes has two entries.
  uint64_t key = (uint64_t(uint32_t(glyph)) << 24) | (uint64_t(uint16_t(pixels)) << 4) | uint64_t(face & 0xf);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;

  Glyph g;
  float scale = font.scaleForEm(float(pixels));
  int x0, y0, x1, y1;
  font.glyphBox(glyph, scale, x0, y0, x1, y1);
  g.x0 = x0;
  g.y0 = y0;
  g.w = x1 - x0;
  g.h = y1 - y0;
  // Glyphs with no bitmap, such as a space, or too big for the atlas skip packing but are still
  // cached, with `placed` false.
  if (g.w > 0 && g.h > 0 && g.w < kSize - 2 && g.h < kSize - 2) {
    // Glyphs fill rows from left to right with an empty pixel between them. A new row starts below
    // the tallest glyph of the last: from penY_ 1 and row height 20 it goes to 22.
    if (penX_ + g.w + 1 > kSize) {
      penX_ = 1;
      penY_ += rowHeight_ + 1;
      rowHeight_ = 0;
    }
    if (penY_ + g.h + 1 > kSize) {
      // Full: start over. Runs laid out against the old contents see the new generation.
      reset();
      // Recurses once at most: the size test above guarantees that the glyph fits an empty atlas
      // from pen position (1, 1).
      return get(font, face, glyph, pixels);
    }
    scratch_.assign(size_t(g.w) * size_t(g.h), 0);
    font.renderGlyph(glyph, scale, scratch_.data(), g.w, g.h, g.w);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        coverage_[size_t(penY_ + y) * kSize + size_t(penX_ + x)] = scratch_[size_t(y) * size_t(g.w) + size_t(x)];
    g.uvTopLeft = Vec2(float(penX_), float(penY_)) / float(kSize);
    g.uvBottomRight = Vec2(float(penX_ + g.w), float(penY_ + g.h)) / float(kSize);
    g.placed = true;
    penX_ += g.w + 1;
    rowHeight_ = std::max(rowHeight_, g.h);
    dirty_ = true;
  }
  return glyphs_.emplace(key, g).first->second;
}

// ---- text ----

void decodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    auto c = uint8_t(s[i]);
    // The lead byte's high bits give the number of continuation bytes: E2 82 AC has two, keeps 2
    // from the lead, then builds 0x82 and finally 0x20AC.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    uint32_t cp = extra < 0 ? 0xFFFD : extra == 0 ? c : uint32_t(c & (0x7F >> (extra + 1)));
    size_t used = 1;
    for (int k = 1; k <= extra; ++k) {
      // In a broken sequence `used` covers only the bytes accepted so far, so the byte that broke
      // it is decoded afresh.
      if (i + size_t(k) >= s.size() || (uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
      used = size_t(k) + 1;
    }
    out.push_back(cp);
    i += used;
  }
}

bool FontLibrary::load(const std::string& contentDir) {
  static const char* kFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  const std::string dirs[2] = {contentDir + "/fonts", std::string(IRONHOLD_GENERATED_DIR) + "/fonts"};
  for (int i = 0; i < 2; ++i) {
    if (faces_[i].loaded()) continue;
    std::string error;
    for (const auto& dir : dirs) {
      std::string path = dir + "/" + kFiles[i];
      if (std::filesystem::exists(path) && faces_[i].load(path, error)) break;
    }
    if (!faces_[i].loaded())
      logLine("ui: font ", kFiles[i], " not found in ", dirs[0], " or ", dirs[1],
              error.empty() ? "" : " (", error, error.empty() ? "" : ")");
  }
  // The regular face alone decides success; layoutPass falls back to it when bold is missing.
  return loaded();
}

void FontLibrary::layout(std::string_view text, const TextStyle& style, Vec2 box, TextRun& out) {
  layoutPass(text, style, box, out);
  // A reset while laying out leaves earlier quads pointing at cleared space: lay out
  // once more against the fresh atlas, which now has room for the whole label.
  if (out.atlasGeneration != atlas_.generation()) layoutPass(text, style, box, out);
}

void FontLibrary::layoutPass(std::string_view text, const TextStyle& style, Vec2 box, TextRun& out) {
  out.quads.clear();
  out.extent = Vec2(0);
  out.lines = 0;
  // Taken before any glyph is requested, so a reset during this pass leaves it behind the atlas's
  // and layout notices.
  out.atlasGeneration = atlas_.generation();
  if (!loaded() || style.pixels <= 0) return;
  int faceIndex = (style.face == 1 && faces_[1].loaded()) ? 1 : 0;
  const Font& font = faces_[faceIndex];
  float scale = font.scaleForEm(float(style.pixels));

  decodeUtf8(text, codepoints_);
  size_t n = codepoints_.size();
  glyphs_.resize(n);
  advances_.resize(n);
  for (size_t i = 0; i < n; ++i) glyphs_[i] = codepoints_[i] == '\n' ? 0 : font.glyphIndex(codepoints_[i]);
  for (size_t i = 0; i < n; ++i) {
    if (codepoints_[i] == '\n') { advances_[i] = 0; continue; }
    float adv = float(font.advance(glyphs_[i]));
    // Kerning is folded into the left glyph's advance, so wrapping, alignment and placement all
    // use the same widths.
    if (i + 1 < n && codepoints_[i + 1] != '\n') adv += float(font.kern(glyphs_[i], glyphs_[i + 1]));
    advances_[i] = adv * scale;
  }

  // Line breaks: at newlines, and (wrapping) at the last space before the box edge.
  lines_.clear();
  size_t begin = 0;
  // With `<=`, empty text or a final newline still yields an empty line, so lines_.size() - 1
  // below cannot wrap around; next = n + 1 ends the loop.
  while (begin <= n) {
    float width = 0;
    size_t i = begin, lastSpace = SIZE_MAX;
    size_t end = n, next = n + 1;
    for (; i < n; ++i) {
      if (codepoints_[i] == '\n') { end = i; next = i + 1; break; }
      if (codepoints_[i] == ' ') lastSpace = i;
      // With advances of 10 and a box of 35, "ab cd" reaches 30 after the space, c overflows and
      // the line ends at that space. With no space to use, the break falls before the overflowing
      // glyph; `i > begin` keeps at least one glyph per line, so the loop advances.
      if (style.wrap && box.x > 0 && i > begin && width + advances_[i] > box.x && codepoints_[i] != ' ') {
        if (lastSpace != SIZE_MAX && lastSpace > begin) { end = lastSpace; next = lastSpace + 1; }
        else { end = i; next = i; }
        break;
      }
      width += advances_[i];
    }
    if (i == n) { end = n; next = n + 1; }
    // Trailing spaces do not count toward the alignment width.
    float w = 0;
    size_t trimmed = end;
    while (trimmed > begin && codepoints_[trimmed - 1] == ' ') --trimmed;
    for (size_t k = begin; k < trimmed; ++k) w += advances_[k];
    lines_.push_back({begin, trimmed, w});
    begin = next;
  }

  float ascent = float(font.ascent()) * scale, descent = float(font.descent()) * scale;
  float lineHeight = (float(font.ascent() - font.descent() + font.lineGap())) * scale * style.lineSpacing;
  float blockHeight = (ascent - descent) + lineHeight * float(lines_.size() - 1);
  float top = 0;
  // A block taller than the box gets a negative top and sticks out equally above and below.
  if (style.vAlign == VAlign::Middle) top = (box.y - blockHeight) * 0.5f;
  else if (style.vAlign == VAlign::Bottom) top = box.y - blockHeight;

  out.lines = int(lines_.size());
  out.extent.y = blockHeight;
  out.quads.reserve(n);
  for (size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    out.extent.x = std::max(out.extent.x, line.width);
    float x = 0;
    if (style.hAlign == HAlign::Center) x = (box.x - line.width) * 0.5f;
    else if (style.hAlign == HAlign::Right) x = box.x - line.width;
    x = std::round(x);
    float baseline = std::round(top + ascent + lineHeight * float(li));
    for (size_t k = line.begin; k < line.end; ++k) {
      const Glyph& g = atlas_.get(font, faceIndex, glyphs_[k], style.pixels);
      if (g.placed) {
        GlyphQuad q;
        // Only the drawn position is rounded; x keeps its fraction, so rounding errors do not
        // build up along the line.
        q.min = Vec2(std::round(x) + float(g.x0), baseline + float(g.y0));
        q.max = q.min + Vec2(float(g.w), float(g.h));
        q.uvMin = g.uvTopLeft;
        q.uvMax = g.uvBottomRight;
        out.quads.push_back(q);
      }
      x += advances_[k];
    }
  }
}

}  // namespace engine::ui
