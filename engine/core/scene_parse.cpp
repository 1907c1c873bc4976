#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/core/module_support.h"
#include "engine/core/scene_file.h"

namespace engine {
namespace {

struct Token {
  enum Kind { Word, String, Ref, LBracket, RBracket, Comma, Equals, LParen, RParen, Arrow, Newline, End };
  Kind kind;
  std::string text;
  int line;
};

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
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
        continue;
      }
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
        while (i_ < t_.size() && isWordChar(t_[i_])) {
          if (t_[i_] == '-' && i_ + 1 < t_.size() && t_[i_ + 1] == '>') break;
          s += t_[i_++];
        }
        out.push_back({Token::Word, s, line_});
        continue;
      }
      err.message = file_ + ":" + std::to_string(line_) + ": unexpected character '" + std::string(1, c) + "'";
      return false;
    }
    out.push_back({Token::Newline, "", line_});
    out.push_back({Token::End, "", line_});
    return true;
  }

 private:
  static bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+' || c == '/' ||
           c == '#' || c == ':' || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
  }
  bool quoted(std::string& s, ParseError& err) {
    int startLine = line_;
    ++i_;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_];
      if (c == '\n') {
        err.message = file_ + ":" + std::to_string(startLine) + ": text is not closed with '\"'";
        return false;
      }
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
  int line_ = 1;
};

bool parseNumber(const std::string& s, double& out, bool& isInt) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  if (*b == '+') ++b;
  long long iv = 0;
  auto r = std::from_chars(b, e, iv);
  if (r.ec == std::errc() && r.ptr == e) {
    out = double(iv);
    isInt = true;
    return true;
  }
  auto rd = std::from_chars(b, e, out);
  if (rd.ec == std::errc() && rd.ptr == e) {
    isInt = false;
    return true;
  }
  return false;
}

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

class Parser {
 public:
  Parser(std::vector<Token> toks, const std::string& file, const std::string& includeRoot, int depth)
      : t_(std::move(toks)), file_(file), includeRoot_(includeRoot), depth_(depth) {}

  bool scene(SceneDesc& out, ParseError& err) {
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
        if (depth_ >= 8) return fail(k.line, "includes nest more than 8 deep (a cycle?)");
        SceneDesc inc;
        if (!parseSceneFileAt(includeRoot_ + path, includeRoot_, inc, err, depth_ + 1)) {
          if (err.message == includeRoot_ + path + ": cannot read the file")
            err.message = file_ + ":" + std::to_string(k.line) + ": cannot include '" + path + "'";
          return false;
        }
        for (auto& r : inc.roots) out.roots.push_back(std::move(r));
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
  const Token& peek() const { return t_[p_]; }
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

  bool vec3(Vec3& v) {
    float xs[3];
    for (float& x : xs) {
      double d;
      bool isInt;
      if (peek().kind != Token::Word || !parseNumber(peek().text, d, isInt))
        return fail(peek().line, "expected three numbers");
      x = float(d);
      next();
    }
    v = Vec3(xs[0], xs[1], xs[2]);
    return endOfLine();
  }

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
    if (peek().kind != Token::String && peek().kind != Token::Word)
      return fail(kw.line, "'" + kw.text + "' expects a name");
    o.name = next().text;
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
        if (!vec3(v)) return false;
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

  bool value(ValueDesc& v, const std::string& type, const std::string& field, bool inArray = false) {
    auto where = [&] { return "component '" + type + "' field '" + field + "': "; };
    if (inArray)
      while (peek().kind == Token::Newline) ++p_;
    const Token& k = peek();
    v.line = k.line;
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
        bool isInt;
        if (parseNumber(w, d, isInt)) {
          v.number = d;
          v.isInteger = isInt;
          v.type = ValueDesc::Type::Number;
          // More numbers on the same line make a vector.
          while (peek().kind == Token::Word) {
            double d2;
            bool i2;
            if (!parseNumber(peek().text, d2, i2)) break;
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
  int depth_;
  ParseError* err_ = nullptr;
};

}  // namespace

bool parseSceneText(const std::string& text, const std::string& file, const std::string& includeRoot, SceneDesc& out,
                    ParseError& error, int depth) {
  std::vector<Token> toks;
  Lexer lex(text, file);
  if (!lex.run(toks, error)) return false;
  out.file = file;
  Parser p(std::move(toks), file, includeRoot, depth);
  return p.scene(out, error);
}

bool parseSceneFile(const std::string& path, const std::string& includeRoot, SceneDesc& out, ParseError& error) {
  return parseSceneFileAt(path, includeRoot, out, error, 0);
}

bool parseSceneFileAt(const std::string& path, const std::string& includeRoot, SceneDesc& out, ParseError& error,
                      int depth) {
  std::string text;
  if (!readTextFile(path, text)) {
    error.message = path + ": cannot read the file";
    return false;
  }
  return parseSceneText(text, path, includeRoot, out, error, depth);
}

bool parsePrefabFile(const std::string& path, const std::string& name, Prefab& out, ParseError& error) {
  std::string text;
  if (!readTextFile(path, text)) {
    error.message = path + ": cannot read the file";
    return false;
  }
  std::vector<Token> toks;
  Lexer lex(text, path);
  if (!lex.run(toks, error)) return false;
  static const std::string none;
  Parser p(std::move(toks), path, none, 0);
  out.name = name;
  return p.prefab(out, error);
}

bool collectPrefabs(const std::vector<ObjectDesc>& roots, const std::string& prefabDir,
                    std::map<std::string, std::shared_ptr<const Prefab>>& out, ParseError& error) {
  std::set<std::string> loading;
  std::function<bool(const ObjectDesc&)> walk = [&](const ObjectDesc& d) -> bool {
    if (!d.prefab.empty() && !out.count(d.prefab)) {
      if (loading.count(d.prefab)) {
        error.message = d.file + ":" + std::to_string(d.line) + ": prefab '" + d.prefab + "' contains itself";
        return false;
      }
      auto p = std::make_shared<Prefab>();
      ParseError pe;
      if (!parsePrefabFile(prefabDir + "/" + d.prefab + ".prefab", d.prefab, *p, pe)) {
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
      out[d.prefab] = p;
    }
    for (auto& c : d.children)
      if (!walk(c)) return false;
    for (auto& e : d.edits)
      if (!walk(e)) return false;
    return true;
  };
  for (auto& r : roots)
    if (!walk(r)) return false;
  return true;
}

}  // namespace engine
