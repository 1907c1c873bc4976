#pragma once
// Line tokens for the animation module's text files (controllers, clip sets, figures).
// Tokens are words or "quoted texts"; `#` starts a comment unless hex digits follow it
// up to a blank (a colour: #rrggbb, #rrggbbaa). Internal to engine/anim.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/module_support.h"

namespace engine::anim::detail {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

// Splits `text` into non-empty lines. False (with `error` as "file:line: message") on
// an unterminated quote.
bool tokenize(const std::string& text, const std::string& file, std::vector<Line>& out, std::string& error);

// A new asset named `name`, filled from the text of the file at `path` by
// `parse(text, asset)`. Empty, with `error` set, when the file cannot be read or `parse`
// fails (it writes its own error).
template <class T, class Parse>
std::shared_ptr<T> loadTextAsset(const std::string& path, const std::string& name, std::string& error, Parse parse) {
  std::string text;
  if (!readTextFile(path, text)) {
    error = path + ": cannot be read";
    return nullptr;
  }
  auto asset = std::make_shared<T>();
  asset->name = name;
  if (!parse(text, *asset)) return nullptr;
  return asset;
}

bool parseFloat(std::string_view s, float& out);
bool parseInt(std::string_view s, int& out);
// "#rrggbb", "#rrggbbaa", or the named colours of `names` (looked up by the caller).
bool parseHexColor(std::string_view s, Color& out);

// Walks one line's tokens, with the error text in the form every loader uses:
// "file:line: field: what".
class Cursor {
 public:
  Cursor(const Line& line, const std::string& file) : line_(line), file_(file) {}
  bool done() const { return pos_ >= line_.tokens.size(); }
  const Token& peek() const { return line_.tokens[pos_]; }
  bool peekIs(std::string_view word) const { return !done() && !peek().quoted && peek().text == word; }
  const Token& next() { return line_.tokens[pos_++]; }
  size_t position() const { return pos_; }
  int lineNumber() const { return line_.number; }

  // Each writes the error and returns false when the next token is missing or wrong.
  bool word(std::string_view field, std::string& out);    // any token
  bool number(std::string_view field, float& out);
  bool integer(std::string_view field, int& out);
  bool vec3(std::string_view field, Vec3& out);

  bool fail(std::string_view field, std::string_view what);
  std::string& error() { return error_; }

 private:
  const Line& line_;
  const std::string& file_;
  size_t pos_ = 0;
  std::string error_;
};

std::string formatError(const std::string& file, int line, std::string_view field, std::string_view what);

}  // namespace engine::anim::detail
