#pragma once
// Text for the UI: TrueType fonts rasterised by stb_truetype into one glyph atlas, and
// the layout of a label into positioned glyph quads (a "run"). A run is computed once
// per change of text, size, box or style and then only copied into the frame's draw
// list, so a label that changes its text costs one layout of that label alone.
//
// Fonts come from <content>/fonts, then from the build's generated/fonts (the bundled
// DejaVu Sans, regular and bold).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine::ui {

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // False with a reason when the file is missing or not a font.
  bool load(const std::string& path, std::string& error);
  bool loaded() const { return bool(data_); }

  // Pixels per font unit for an em of `pixels`.
  float scaleForEm(float pixels) const;
  // Font units.
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }  // negative
  int lineGap() const { return lineGap_; }
  int glyphIndex(uint32_t codepoint) const;
  int advance(int glyph) const;               // font units
  int kern(int glyph, int nextGlyph) const;   // font units
  // Bitmap box of a glyph at `scale`, relative to the pen on the baseline (y down).
  void glyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const;
  // Renders into an 8-bit buffer with `stride` bytes a row.
  void renderGlyph(int glyph, float scale, uint8_t* out, int w, int h, int stride) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  mutable std::vector<int> asciiGlyphs_;
};

// One rasterised glyph in the atlas.
struct Glyph {
  Vec2 uvTopLeft{0}, uvBottomRight{0};
  int x0 = 0, y0 = 0;  // bitmap offset from the pen on the baseline, y down
  int w = 0, h = 0;
  bool placed = false;
};

// Every glyph the UI has drawn, at every pixel size, in one 8-bit coverage bitmap (the
// renderer shows it as white with that alpha). When it fills up it starts again empty and bumps its
// generation, which tells cached runs to lay themselves out again.
class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  GlyphAtlas();

  // The glyph of `font` (face number `face`) at `pixels` em size; rasterised on first use.
  const Glyph& get(const Font& font, int face, int glyph, int pixels);

  uint32_t generation() const { return generation_; }
  const std::vector<uint8_t>& bitmap() const { return coverage_; }  // kSize rows of kSize bytes
  bool dirty() const { return dirty_; }
  void markUploaded() { dirty_ = false; }
  size_t glyphCount() const { return glyphs_.size(); }
  // Coverage at a pixel (tests).
  uint8_t coverage(int x, int y) const { return coverage_[size_t(y) * kSize + size_t(x)]; }

 private:
  void reset();
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> coverage_;
  std::vector<uint8_t> scratch_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  uint32_t generation_ = 1;
  bool dirty_ = true;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  int pixels = 24;      // em size in screen pixels
  int face = 0;         // 0 regular, 1 bold
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = true;     // break lines at spaces to fit the box width
  float lineSpacing = 1;
};

// A glyph placed in a label's box: pixels from the box's top-left, y down.
struct GlyphQuad {
  Vec2 min{0}, max{0};
  Vec2 uvMin{0}, uvMax{0};  // uvMin at `min` (top-left)
};

struct TextRun {
  std::vector<GlyphQuad> quads;
  Vec2 extent{0};   // width of the widest line, height of the block, in pixels
  int lines = 0;
  uint32_t atlasGeneration = 0;
};

// The fonts and atlas one UI uses, plus scratch space for layout.
class FontLibrary {
 public:
  // Tries <contentDir>/fonts, then the generated fonts folder; one log line when a face
  // is missing (its labels then draw nothing).
  bool load(const std::string& contentDir);
  bool loaded() const { return faces_[0].loaded(); }
  const Font& face(int i) const { return faces_[(i == 1 && faces_[1].loaded()) ? 1 : 0]; }
  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }

  // Lays `text` (UTF-8) out in a box of `box` pixels.
  void layout(std::string_view text, const TextStyle& style, Vec2 box, TextRun& out);

 private:
  void layoutPass(std::string_view text, const TextStyle& style, Vec2 box, TextRun& out);
  struct Line {
    size_t begin, end;  // codepoint indices
    float width;
  };
  Font faces_[2];
  GlyphAtlas atlas_;
  std::vector<uint32_t> codepoints_;
  std::vector<int> glyphs_;
  std::vector<float> advances_;
  std::vector<Line> lines_;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
void decodeUtf8(std::string_view text, std::vector<uint32_t>& out);

}  // namespace engine::ui
