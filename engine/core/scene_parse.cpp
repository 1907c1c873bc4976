/*
 * Turns scene and prefab text into plain descriptions and gathers the prefabs those descriptions
 * name, creating no game objects. Text is first cut into a full list of tokens, then a
 * recursive-descent parser walks the list with one cursor and fills nested descriptions. An
 * include statement re-enters the same path for another file and appends its roots to the
 * including scene, while one shared chain record carries the limits, the counters and the files
 * currently open. Failures travel up as false with a "file:line: what" message already written, so
 * callers pass them on unchanged. Output filled before a failure is not rolled back.
 */
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/module_support.h"
#include "engine/core/scene_file.h"

namespace engine {
namespace {

// For String and Ref, text holds the content without quotes or '@'. Punctuation carries its own
// spelling so that error messages can quote it; Newline and End carry none.
struct Token {
  enum Kind { Word, String, Ref, LBracket, RBracket, Comma, Equals, LParen, RParen, Arrow, Newline, End };
  Kind kind;
  std::string text;
  int line;
};

// Keeps references to the text and the file name, so both must outlive it. Line ends become tokens
// because the grammar is line based: the parser uses them to end statements and vectors.
class Lexer {
 public:
  Lexer(const std::string& text, const std::string& file) : t_(text), file_(file) {}

  bool run(std::vector<Token>& out, ParseError& err) {
    bool lineStart = true;
    while (i_ < t_.size()) {
      char c = t_[i_];
      if (c == '\n') {
        out.push_back({Token::Newline, "", line_});
        ++line_;
        ++i_;
        lineBegin_ = i_;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
        continue;
      }
      if (isControl(c)) return unexpected(err);
      // '#' is also a word character, for colours. As the first non-blank character of a line it
      // always starts a comment; later in a line it does so just before a blank, a line end,
      // another '#' or the end of the text. So "tint = #ff8800" gives a word and "x = 3 # note"
      // drops the note.
      bool commentStart = c == '#' && (lineStart || i_ + 1 >= t_.size() || t_[i_ + 1] == ' ' || t_[i_ + 1] == '\t' ||
                                       t_[i_ + 1] == '\r' || t_[i_ + 1] == '\n' || t_[i_ + 1] == '#');
      lineStart = false;
      if (commentStart) {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
        continue;
      }
      switch (c) {
        case '[': out.push_back({Token::LBracket, "[", line_}); ++i_; continue;
        case ']': out.push_back({Token::RBracket, "]", line_}); ++i_; continue;
        case ',': out.push_back({Token::Comma, ",", line_}); ++i_; continue;
        case '=': out.push_back({Token::Equals, "=", line_}); ++i_; continue;
        case '(': out.push_back({Token::LParen, "(", line_}); ++i_; continue;
        case ')': out.push_back({Token::RParen, ")", line_}); ++i_; continue;
        default: break;
      }
      // Must come before the word branch: '-' is a word character too, and the word loop stops at
      // "->". Reaching it with the cursor on an arrow would push an empty word and not advance,
      // looping for ever.
      if (c == '-' && i_ + 1 < t_.size() && t_[i_ + 1] == '>') {
        out.push_back({Token::Arrow, "->", line_});
        i_ += 2;
        continue;
      }
      if (c == '"') {
        std::string s;
        if (!quoted(s, err)) return false;
        out.push_back({Token::String, s, line_});
        continue;
      }
      if (c == '@') {
        ++i_;
        std::string s;
        if (i_ < t_.size() && t_[i_] == '"') {
          if (!quoted(s, err)) return false;
        } else {
          while (i_ < t_.size() && isWordChar(t_[i_])) s += t_[i_++];
        }
        out.push_back({Token::Ref, s, line_});
        continue;
      }
      if (isWordChar(c)) {
        std::string s;
        // Stopping at "->" lets an arrow follow a word without a space, while a lone '-' stays
        // part of the word, as in "-3" or "left-hand".
        while (i_ < t_.size() && isWordChar(t_[i_])) {
          if (t_[i_] == '-' && i_ + 1 < t_.size() && t_[i_ + 1] == '>') break;
          s += t_[i_++];
        }
        out.push_back({Token::Word, s, line_});
        continue;
      }
      return unexpected(err);
    }
    // A Newline is added even when the text already ends with one, so a last line without a line
    // break still satisfies endOfLine(). End comes last, so looking one token past a Word or a
    // Newline stays inside the list.
    out.push_back({Token::Newline, "", line_});
    out.push_back({Token::End, "", line_});
    return true;
  }

 private:
  static bool isControl(char c) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
    // compare as below 0x20.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n' && c != '\t' && c != '\r') || u == 0x7f;
  }
  // A control byte (a NUL above all) would cut or garble the message: show it as \xNN.
  bool unexpected(ParseError& err) const {
    const std::string_view c(&t_[i_], 1);
    const std::string shown = isControl(t_[i_]) ? escapeControls(c) : std::string(c);
    // The column counts bytes from 1, and a tab is one byte: with the line starting at offset 10
    // and the cursor at 14, it reports column 5. The cursor must still be on the offending
    // character when this is called.
    err.message = file_ + ":" + std::to_string(line_) + ": unexpected character '" + shown + "' at column " +
                  std::to_string(i_ - lineBegin_ + 1);
    return false;
  }
  static bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+' || c == '/' ||
           c == '#' || c == ':' || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
  }
  // Expects the cursor on the opening quote and leaves it just past the closing one. On failure s
  // may hold part of the text.
  bool quoted(std::string& s, ParseError& err) {
    int startLine = line_;
    ++i_;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_];
      if (c == '\n') {
        err.message = file_ + ":" + std::to_string(startLine) + ": text is not closed with '\"'";
        return false;
      }
      if (isControl(c)) return unexpected(err);
      if (c == '\\' && i_ + 1 < t_.size()) {
        char n = t_[i_ + 1];
        s += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        i_ += 2;
        continue;
      }
      s += c;
      ++i_;
    }
    if (i_ >= t_.size()) {
      err.message = file_ + ":" + std::to_string(startLine) + ": text is not closed with '\"'";
      return false;
    }
    ++i_;
    return true;
  }
  const std::string& t_;
  const std::string& file_;
  size_t i_ = 0;
  size_t lineBegin_ = 0;
  int line_ = 1;
};

enum class NumberWord { No, Yes, OutOfRange };

// A whole word as a number. Integers beyond 64 bits still count as integers (the field's
// range check names them); "1e400" is out of range rather than not a number. "nan" and
// "inf" parse as numbers so that the caller can refuse them by name.
NumberWord parseNumber(const std::string& s, double& out, bool& isInt) {
  if (s.empty()) return NumberWord::No;
  const char* b = s.data();
  const char* e = b + s.size();
  // std::from_chars does not accept a leading '+', so it is stepped over here.
  if (*b == '+') ++b;
  long long iv = 0;
  // The integer attempt comes first and must use up the whole word. "3" succeeds here; "1.5" stops
  // at the dot and goes on to the floating-point attempt.
  auto r = std::from_chars(b, e, iv);
  if (r.ec == std::errc() && r.ptr == e) {
    out = double(iv);
    isInt = true;
    return NumberWord::Yes;
  }
  // For "9223372036854775808", one past the 64-bit maximum, from_chars reads every digit but
  // reports out of range. The word is then read as a double and still flagged as an integer.
  bool wholeTooBig = r.ec == std::errc::result_out_of_range && r.ptr == e;
  auto rd = std::from_chars(b, e, out);
  // Leftover characters are checked before the range, so "1e400x" is an ordinary word, while
  // "1e400" is a number out of range.
  if (rd.ptr != e) return NumberWord::No;
  if (rd.ec == std::errc::result_out_of_range) return NumberWord::OutOfRange;
  if (rd.ec != std::errc()) return NumberWord::No;
  isInt = wholeTooBig;
  return NumberWord::Yes;
}

// Each pair of hex digits becomes a share of 255, and a missing alpha becomes 1: "#ff8800" gives
// 1, 0.533, 0, 1. A word of the wrong length or without '#' leaves rgba untouched; a bad digit
// further in can leave it partly filled.
bool parseHexColor(const std::string& s, std::vector<double>& rgba) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  rgba.clear();
  for (size_t i = 1; i < s.size(); i += 2) {
    int v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + i + 2) return false;
    rgba.push_back(v / 255.0);
  }
  if (rgba.size() == 3) rgba.push_back(1.0);
  return true;
}

// What a whole load shares across its include files.
struct IncludeChain {
  LoadLimits limits;
  struct Link {
    std::string path;   // normalised, to recognise a file seen again
    std::string shown;  // as the content names it
  };
  std::vector<Link> links;  // the file being read and every file that included it
  size_t objects = 0;
  size_t includes = 0;
};

// Declared ahead because Parser::include() calls it and it creates a Parser in turn.
bool parseChained(const std::string& text, const std::string& file, const std::string& includeRoot, SceneDesc& out,
                  ParseError& error, IncludeChain& chain);

// Each reading method starts at the cursor and, on success, leaves it after what it read. The
// token list does not change after construction, so references from peek() and next() stay valid
// while the cursor moves. The file name, include root and chain are held by reference and must
// outlive the parser.
class Parser {
 public:
  Parser(std::vector<Token> toks, const std::string& file, const std::string& includeRoot, IncludeChain& chain)
      : t_(std::move(toks)), file_(file), includeRoot_(includeRoot), chain_(chain) {}

  bool scene(SceneDesc& out, ParseError& err) {
    // Must be set before any reading starts, since fail() writes through this pointer.
    err_ = &err;
    while (true) {
      skipNewlines();
      const Token& k = peek();
      if (k.kind == Token::End) return true;
      if (k.kind == Token::Word && k.text == "include") {
        next();
        if (peek().kind != Token::String) return fail(peek().line, "include expects a file name in quotes");
        std::string path = next().text;
        if (!endOfLine()) return false;
        if (!include(k.line, path, out)) return false;
        continue;
      }
      if (k.kind == Token::Word && k.text == "object") {
        ObjectDesc o;
        if (!object(o, false)) return false;
        out.roots.push_back(std::move(o));
        continue;
      }
      return fail(k.line, "expected 'object' or 'include', got '" + k.text + "'");
    }
  }

  bool prefab(Prefab& out, ParseError& err) {
    err_ = &err;
    skipNewlines();
    if (!(peek().kind == Token::Word && peek().text == "object"))
      return fail(peek().line, "a prefab file holds one 'object'");
    if (!object(out.root, false)) return false;
    skipNewlines();
    if (peek().kind != Token::End) return fail(peek().line, "a prefab file holds exactly one root object");
    return true;
  }

 private:
  bool include(int line, const std::string& path, SceneDesc& out) {
    if (leavesContentFolder("scenes", path)) return fail(line, "include '" + path + "' leaves the content folder");
    // Root and path are joined as plain text, so the include root has to end with its own
    // separator. Normalising makes "a/../b.scene" and "b.scene" compare equal in the cycle check.
    std::string full = std::filesystem::path(includeRoot_ + path).lexically_normal().string();
    auto& links = chain_.links;
    auto seen = std::find_if(links.begin(), links.end(), [&](const IncludeChain::Link& l) { return l.path == full; });
    if (seen != links.end()) {
      std::string cycle;
      // The message starts at the repeated file, not at the top of the chain: if a.scene includes
      // b.scene and that includes a.scene, it reads "a.scene -> b.scene -> a.scene".
      for (auto l = seen; l != links.end(); ++l) cycle += l->shown + " -> ";
      return fail(line, "includes go round in a cycle: " + cycle + path);
    }
    // links also holds the top file. With a limit of 32, the check passes at 32 entries and fails
    // at 33, which allows the top file plus 32 nested includes.
    if (int(links.size()) > chain_.limits.maxIncludeDepth)
      return fail(line, "includes nest more than " + std::to_string(chain_.limits.maxIncludeDepth) + " deep");
    if (++chain_.includes > chain_.limits.maxIncludes)
      return fail(line, "the load follows more than " + std::to_string(chain_.limits.maxIncludes) + " includes");
    std::string text;
    if (!readTextFile(full, text)) return fail(line, "cannot include '" + path + "'");
    SceneDesc inc;
    links.push_back({full, path});
    bool ok = parseChained(text, includeRoot_ + path, includeRoot_, inc, *err_, chain_);
    // Popped on success and failure alike, so links lists open files only. The same file may
    // therefore be included twice side by side, and its roots are then added twice.
    links.pop_back();
    if (!ok) return false;
    // Included roots land where the include statement stands, which keeps the overall root order
    // that of the text.
    for (auto& r : inc.roots) out.roots.push_back(std::move(r));
    return true;
  }

  // Objects, lists and call arguments recurse: past the limit the file fails, not the stack.
  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) { ++p.nesting_; }
    ~Nest() { --p.nesting_; }
    bool tooDeep() const { return p.nesting_ > p.chain_.limits.maxNesting; }
  };
  bool tooDeep(int line) {
    return fail(line, "objects, lists and calls nest more than " + std::to_string(chain_.limits.maxNesting) + " deep");
  }

  // "object 'A/B' field 'Type.name': ", the way the builder names a field.
  std::string fieldWhere(const std::string& field) const {
    std::string path;
    for (auto* n : objectNames_) path += (path.empty() ? "" : "/") + *n;
    return "object '" + path + "' field '" + field + "': ";
  }
  // A number word in a field or a position; false (message set) when it is out of range
  // or not finite, `isNumber` false when the word is no number at all.
  bool number(const Token& t, const std::string& field, bool asFloat, double& d, bool& isInt, bool& isNumber) {
    NumberWord n = parseNumber(t.text, d, isInt);
    isNumber = n != NumberWord::No;
    if (n == NumberWord::OutOfRange) return fail(t.line, fieldWhere(field) + "'" + t.text + "' is out of range");
    if (n == NumberWord::Yes && !std::isfinite(d))
      return fail(t.line, fieldWhere(field) + "'" + t.text + "' is not a finite number");
    // Positions are narrowed to float, and converting a double beyond float's range is undefined.
    // 1e39 is a valid double but exceeds FLT_MAX, about 3.4e38, so it is refused here.
    if (n == NumberWord::Yes && asFloat && std::fabs(d) > FLT_MAX)
      return fail(t.line, fieldWhere(field) + "'" + t.text + "' is out of range");
    return true;
  }

  const Token& peek() const { return t_[p_]; }
  // Returns the current token and then advances, except on the final End, where the cursor stays
  // put.
  const Token& next() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }
  void skipNewlines() {
    while (peek().kind == Token::Newline) ++p_;
  }
  bool fail(int line, const std::string& what) {
    err_->message = file_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool endOfLine() {
    if (peek().kind != Token::Newline) return fail(peek().line, "unexpected '" + peek().text + "' at end of line");
    ++p_;
    return true;
  }

  // Takes exactly three numbers: with fewer, the line end is met where a number should be, and a
  // fourth is rejected by endOfLine().
  bool vec3(Vec3& v, const std::string& which) {
    float xs[3];
    for (float& x : xs) {
      double d = 0;
      bool isInt, isNumber = false;
      if (peek().kind == Token::Word && !number(peek(), which, true, d, isInt, isNumber)) return false;
      if (!isNumber) return fail(peek().line, "expected three numbers");
      x = float(d);
      next();
    }
    v = Vec3(xs[0], xs[1], xs[2]);
    return endOfLine();
  }

  // Reads key=value pairs up to the first token that is not a word, then insists on the line end.
  // A repeated key overwrites the earlier value. The prefab key is refused on a 'child' block.
  bool attributes(ObjectDesc& o, bool isEdit) {
    while (peek().kind == Token::Word) {
      Token key = next();
      if (peek().kind != Token::Equals) return fail(key.line, "expected '=' after '" + key.text + "'");
      next();
      if (peek().kind != Token::String && peek().kind != Token::Word)
        return fail(key.line, "attribute '" + key.text + "' needs a value");
      std::string v = next().text;
      if (key.text == "tag") o.tag = v;
      else if (key.text == "layer") o.layer = v;
      else if (key.text == "active") {
        if (v != "true" && v != "false") return fail(key.line, "'active' expects true or false, got '" + v + "'");
        o.active = v == "true";
      } else if (key.text == "prefab" && !isEdit) o.prefab = v;
      else return fail(key.line, "unknown attribute '" + key.text + "'");
    }
    return endOfLine();
  }

  bool object(ObjectDesc& o, bool isEdit) {
    const Token& kw = next();  // object / child
    o.line = kw.line;
    o.file = file_;
    Nest nest(*this);
    if (nest.tooDeep()) return tooDeep(kw.line);
    // Edits are not counted because they change an existing descendant. An instance counts as one
    // object here, whatever its prefab contains.
    if (!isEdit && ++chain_.objects > chain_.limits.maxObjects)
      return fail(kw.line, "the load creates more than " + std::to_string(chain_.limits.maxObjects) + " objects");
    if (peek().kind != Token::String && peek().kind != Token::Word)
      return fail(kw.line, "'" + kw.text + "' expects a name");
    o.name = next().text;
    // The stack keeps a pointer into o, so o must stay in place until the pop; callers move it
    // into its parent's list only after this method returns.
    objectNames_.push_back(&o.name);
    bool ok = objectBody(o, isEdit);
    objectNames_.pop_back();
    return ok;
  }

  bool objectBody(ObjectDesc& o, bool isEdit) {
    if (!attributes(o, isEdit)) return false;
    while (true) {
      skipNewlines();
      const Token& k = peek();
      if (k.kind == Token::End) return fail(o.line, "object '" + o.name + "' is not closed with 'end'");
      if (k.kind != Token::Word) return fail(k.line, "unexpected '" + k.text + "' in object '" + o.name + "'");
      if (k.text == "end") {
        next();
        return endOfLine();
      }
      if (k.text == "position" || k.text == "rotation" || k.text == "scale") {
        std::string which = next().text;
        Vec3 v;
        if (!vec3(v, which)) return false;
        (which == "position" ? o.position : which == "rotation" ? o.rotation : o.scale) = v;
        continue;
      }
      if (k.text == "component") {
        ComponentDesc c;
        if (!component(c)) return false;
        o.components.push_back(std::move(c));
        continue;
      }
      if (k.text == "object") {
        ObjectDesc ch;
        if (!object(ch, false)) return false;
        o.children.push_back(std::move(ch));
        continue;
      }
      if (k.text == "child") {
        // The header line is read before the body, so o.prefab is already known here. An edit may
        // hold further edits although it names no prefab itself.
        if (o.prefab.empty() && !isEdit)
          return fail(k.line, "'child' edits a prefab instance; '" + o.name + "' is not one");
        ObjectDesc ch;
        if (!object(ch, true)) return false;
        o.edits.push_back(std::move(ch));
        continue;
      }
      return fail(k.line, "unknown statement '" + k.text + "' in object '" + o.name + "'");
    }
  }

  bool component(ComponentDesc& c) {
    const Token& kw = next();
    c.line = kw.line;
    if (peek().kind != Token::Word) return fail(kw.line, "'component' expects a type name");
    c.type = next().text;
    if (!endOfLine()) return false;
    while (true) {
      skipNewlines();
      const Token& k = peek();
      if (k.kind == Token::End) return fail(c.line, "component '" + c.type + "' is not closed with 'end'");
      if (k.kind != Token::Word) return fail(k.line, "expected a field name in component '" + c.type + "'");
      // "end" closes the block unless it names a field ("end = 40").
      if (k.text == "end" && t_[p_ + 1].kind != Token::Equals) {
        next();
        return endOfLine();
      }
      // Fields are stored in text order and repeated names are all kept. A list consumes the line
      // breaks between its brackets, so the endOfLine() below sees the break after the closing
      // bracket.
      FieldDesc f;
      f.name = next().text;
      f.line = k.line;
      if (peek().kind != Token::Equals)
        return fail(f.line, "component '" + c.type + "' field '" + f.name + "': expected '='");
      next();
      if (!value(f.value, c.type, f.name)) return false;
      if (!endOfLine()) return false;
      c.fields.push_back(std::move(f));
    }
  }

  // Reads one value and chooses its type from the first token alone, without knowing what type the
  // field expects. Lists and call arguments recurse into it.
  bool value(ValueDesc& v, const std::string& type, const std::string& field, bool inArray = false) {
    auto where = [&] { return "component '" + type + "' field '" + field + "': "; };
    if (inArray)
      while (peek().kind == Token::Newline) ++p_;
    const Token& k = peek();
    v.line = k.line;
    Nest nest(*this);
    if (nest.tooDeep()) return tooDeep(k.line);
    switch (k.kind) {
      case Token::LBracket: {
        next();
        v.type = ValueDesc::Type::Array;
        while (true) {
          while (peek().kind == Token::Newline) ++p_;
          if (peek().kind == Token::RBracket) {
            next();
            return true;
          }
          ValueDesc item;
          if (!value(item, type, field, true)) return false;
          v.items.push_back(std::move(item));
          while (peek().kind == Token::Newline) ++p_;
          // Going round again after a comma lets a closing bracket follow, so "[1, 2,]" holds two
          // items. Commas separate items and blanks build vectors: "[1 2, 3 4]" is two items of
          // two numbers. An unclosed list ends in the "missing value" error once End is reached.
          if (peek().kind == Token::Comma) {
            next();
            continue;
          }
          if (peek().kind == Token::RBracket) continue;
          return fail(peek().line, where() + "expected ',' or ']' in the list");
        }
      }
      case Token::String:
        v.type = ValueDesc::Type::Text;
        v.text = next().text;
        return true;
      case Token::Ref: {
        std::string path = next().text;
        if (peek().kind == Token::Arrow) {
          next();
          if (peek().kind != Token::Word) return fail(peek().line, where() + "expected an operation name after '->'");
          v.type = ValueDesc::Type::Call;
          v.callPath = path;
          v.text = next().text;
          // "@Panel -> SetActive(false)" becomes callPath "Panel", text "SetActive" and one Bool
          // item. Without parentheses items stays empty; empty parentheses fail, because a value
          // is required inside them.
          if (peek().kind == Token::LParen) {
            next();
            ValueDesc arg;
            if (!value(arg, type, field)) return false;
            if (peek().kind != Token::RParen) return fail(peek().line, where() + "expected ')'");
            next();
            v.items.push_back(std::move(arg));
          }
          return true;
        }
        v.type = ValueDesc::Type::Ref;
        v.text = path;
        return true;
      }
      case Token::Word: {
        std::string w = next().text;
        if (w == "true" || w == "false") {
          v.type = ValueDesc::Type::Bool;
          v.boolean = w == "true";
          return true;
        }
        if (w == "none") {
          v.type = ValueDesc::Type::None;
          return true;
        }
        if (parseHexColor(w, v.numbers)) {
          v.type = ValueDesc::Type::Color;
          return true;
        }
        double d;
        bool isInt, isNumber;
        const std::string dotted = type + "." + field;
        // Unquoted "nan" and "inf" fail here instead of becoming plain words; quoted, they are
        // ordinary text.
        if (!number(k, dotted, false, d, isInt, isNumber)) return false;
        if (isNumber) {
          v.number = d;
          v.isInteger = isInt;
          v.type = ValueDesc::Type::Number;
          // More numbers on the same line make a vector.
          while (peek().kind == Token::Word) {
            double d2;
            bool i2, more;
            if (!number(peek(), dotted, false, d2, i2, more)) return false;
            // The word is left unread for the caller, so "3 abc" fails in endOfLine() with
            // "unexpected 'abc'".
            if (!more) break;
            // The second number turns the value into a vector and stores the first ahead of it: "0
            // 1.5 -3" gives 0, 1.5, -3. Four numbers stay type Numbers here; the Color type comes
            // from the hex form.
            if (v.type == ValueDesc::Type::Number) {
              v.type = ValueDesc::Type::Numbers;
              v.numbers.push_back(d);
            }
            v.numbers.push_back(d2);
            next();
          }
          if (v.numbers.size() > 4) return fail(k.line, where() + "at most four numbers make a value");
          return true;
        }
        v.type = ValueDesc::Type::Word;
        v.text = w;
        return true;
      }
      default:
        return fail(k.line, where() + "missing value");
    }
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  const std::string& file_;
  const std::string& includeRoot_;
  IncludeChain& chain_;
  // Starts at zero for each file, as every include gets its own Parser.
  int nesting_ = 0;
  std::vector<const std::string*> objectNames_;  // the objects being read, outermost first
  ParseError* err_ = nullptr;
};

}  // namespace

namespace {
bool parseChained(const std::string& text, const std::string& file, const std::string& includeRoot, SceneDesc& out,
                  ParseError& error, IncludeChain& chain) {
  std::vector<Token> toks;
  Lexer lex(text, file);
  // The whole file is tokenised before any grammar is checked, so a bad character near the end is
  // reported ahead of a misplaced statement near the top.
  if (!lex.run(toks, error)) return false;
  out.file = file;
  Parser p(std::move(toks), file, includeRoot, chain);
  return p.scene(out, error);
}
}  // namespace

bool parseSceneText(const std::string& text, const std::string& file, const std::string& includeRoot, SceneDesc& out,
                    ParseError& error, const LoadLimits& limits) {
  IncludeChain chain;
  chain.limits = limits;
  // Strips the include root for display: with root "content/scenes/", "content/scenes/m01.scene"
  // is shown as "m01.scene", the way an include would name it.
  std::string shown = file.rfind(includeRoot, 0) == 0 ? file.substr(includeRoot.size()) : file;
  // The top file is the first link, so including itself counts as a cycle. Paths are compared as
  // text, so file and includeRoot must be written in the same style, both relative or both
  // absolute.
  chain.links.push_back({std::filesystem::path(file).lexically_normal().string(), shown});
  return parseChained(text, file, includeRoot, out, error, chain);
}

bool parseSceneFile(const std::string& path, const std::string& includeRoot, SceneDesc& out, ParseError& error,
                    const LoadLimits& limits) {
  std::string text;
  if (!readTextFile(path, text)) {
    error.message = path + ": cannot read the file";
    return false;
  }
  return parseSceneText(text, path, includeRoot, out, error, limits);
}

bool parsePrefabFile(const std::string& path, const std::string& name, Prefab& out, ParseError& error,
                     const LoadLimits& limits) {
  std::string text;
  if (!readTextFile(path, text)) {
    // collectPrefabs() searches for the words "cannot read" to tell a missing prefab from a broken
    // one, so the two wordings must change together.
    error.message = path + ": cannot read the file";
    return false;
  }
  std::vector<Token> toks;
  Lexer lex(text, path);
  if (!lex.run(toks, error)) return false;
  // The parser keeps a reference to its include root, so it needs an object that outlives it.
  // prefab() never reaches include(), so the root is not used.
  static const std::string none;
  // A fresh chain for each prefab file means its object count starts from zero.
  IncludeChain chain;
  chain.limits = limits;
  Parser p(std::move(toks), path, none, chain);
  out.name = name;
  return p.prefab(out, error);
}

bool leavesContentFolder(const std::string& folder, const std::string& relative) {
  std::filesystem::path p(relative);
  // Rooted paths are refused first, because joining one to a folder with '/' would discard the
  // folder.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return true;
  std::filesystem::path inContent = (std::filesystem::path(folder) / p).lexically_normal();
  // After normalising, a ".." can remain only at the front. From "scenes", "../prefabs/x" becomes
  // "prefabs/x" and stays inside; "../../x" becomes "../x" and leaves.
  return !inContent.empty() && *inContent.begin() == "..";
}

bool collectPrefabs(const std::vector<ObjectDesc>& roots, const std::string& prefabDir,
                    std::map<std::string, std::shared_ptr<const Prefab>>& out, ParseError& error,
                    const LoadLimits& limits) {
  // Names on the current path of nested prefabs, as opposed to out, which holds finished ones. If
  // A contains B and B contains A, the second A is not yet in out but is found here.
  std::set<std::string> loading;
  std::function<bool(const ObjectDesc&)> walk = [&](const ObjectDesc& d) -> bool {
    if (!d.prefab.empty() && !out.count(d.prefab)) {
      if (loading.count(d.prefab)) {
        error.message = d.file + ":" + std::to_string(d.line) + ": prefab '" + d.prefab + "' contains itself";
        return false;
      }
      // With a limit of 16, sixteen prefabs may be open inside one another and the seventeenth is
      // refused.
      if (int(loading.size()) >= limits.maxPrefabDepth) {
        error.message = d.file + ":" + std::to_string(d.line) + ": prefabs nest more than " +
                        std::to_string(limits.maxPrefabDepth) + " deep";
        return false;
      }
      if (leavesContentFolder("prefabs", d.prefab)) {
        error.message = d.file + ":" + std::to_string(d.line) + ": object '" + d.name + "': prefab '" + d.prefab +
                        "' leaves the content folder";
        return false;
      }
      auto p = std::make_shared<Prefab>();
      ParseError pe;
      if (!parsePrefabFile(prefabDir + "/" + d.prefab + ".prefab", d.prefab, *p, pe, limits)) {
        if (pe.message.find("cannot read") != std::string::npos)
          error.message = d.file + ":" + std::to_string(d.line) + ": object '" + d.name + "': no prefab named '" +
                          d.prefab + "'";
        else
          error.message = pe.message;
        return false;
      }
      loading.insert(d.prefab);
      if (!walk(p->root)) return false;
      loading.erase(d.prefab);
      // Stored only after everything it names has been loaded, so prefabs in out that this call
      // added have their nested prefabs there too. After a failure, those finished earlier remain
      // in out.
      out[d.prefab] = p;
    }
    for (auto& c : d.children)
      if (!walk(c)) return false;
    // An edit cannot name a prefab itself, but objects added inside it can, so edits are walked as
    // well.
    for (auto& e : d.edits)
      if (!walk(e)) return false;
    return true;
  };
  for (auto& r : roots)
    if (!walk(r)) return false;
  return true;
}

}  // namespace engine
