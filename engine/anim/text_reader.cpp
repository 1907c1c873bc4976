/*
 * Splits text into numbered lines of tokens and turns tokens into typed values. tokenize() drops
 * comments and blank lines but keeps each line's place in the source, which Cursor puts into its
 * messages. The Cursor readers consume tokens from left to right and return false after storing a
 * message, so calls can be chained with &&. The parse functions only report success or failure and
 * leave the wording to the cursor.
 */
#include "engine/anim/text_reader.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace engine::anim::detail {
namespace {
// The cast matters: isxdigit is undefined for negative values, which bytes above 127 can be where
// char is signed.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A '#' at `i` begins a colour (well formed or not, for the parser to judge) when hex
// digits and nothing else follow up to a blank or the end.
bool colourAt(std::string_view s, size_t i) {
  size_t n = 0;
  while (i + 1 + n < s.size() && isHex(s[i + 1 + n])) ++n;
  size_t end = i + 1 + n;
  bool boundary = end >= s.size() || std::isspace(static_cast<unsigned char>(s[end]));
  // "#ff8000" passes, while "# note" has no digits and "#ffz" runs into another letter, so both of
  // those are comments.
  return n > 0 && boundary;
}
}  // namespace

std::string formatError(const std::string& file, int line, std::string_view field, std::string_view what) {
  std::ostringstream s;
  s << file << ':' << line << ": " << field << ": " << what;
  return s.str();
}

bool tokenize(const std::string& text, const std::string& file, std::vector<Line>& out, std::string& error) {
  out.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // getline leaves the carriage return of a CRLF line ending in place.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.number = number;
    std::string_view s(raw);
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      // Reached only where a token would start, so a '#' inside quotes or in the middle of a word
      // is ordinary text.
      if (c == '#' && !colourAt(s, i)) break;
      Token t;
      if (c == '"') {
        // The search stays within this line, so a quoted text cannot span lines; there are no
        // escape sequences.
        size_t close = s.find('"', i + 1);
        if (close == std::string_view::npos) {
          error = formatError(file, number, "text", "missing closing quote");
          return false;
        }
        t.text = std::string(s.substr(i + 1, close - i - 1));
        // The flag lets number() and integer() refuse a quoted "12".
        t.quoted = true;
        i = close + 1;
      } else {
        size_t end = i;
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
        t.text = std::string(s.substr(i, end - i));
        i = end;
      }
      line.tokens.push_back(std::move(t));
    }
    if (!line.tokens.empty()) out.push_back(std::move(line));
  }
  return true;
}

bool parseFloat(std::string_view s, float& out) {
  if (s.empty()) return false;
  // from_chars does not accept a leading plus.
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used, so "1.5x" fails, and isfinite turns away "inf" and "nan". `out`
  // may have been written even when the result is false.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool parseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // "3.5" fails because parsing stops at the dot; a value too large for int fails through the
  // error code.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseHexColor(std::string_view s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // Alpha keeps 1 when only six digits are given.
  float v[4] = {1, 1, 1, 1};
  for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
    unsigned x = 0;
    auto r = std::from_chars(s.data() + 1 + k * 2, s.data() + 3 + k * 2, x, 16);
    // Both digits must be consumed: "fg" would otherwise be read as f. For "#ff8000" the channels
    // become 1, 128 / 255 (about 0.502) and 0.
    if (r.ec != std::errc() || r.ptr != s.data() + 3 + k * 2) return false;
    v[k] = float(x) / 255.f;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

bool Cursor::fail(std::string_view field, std::string_view what) {
  error_ = formatError(file_, line_.number, field, what);
  // Returning false lets a reader report and leave in one statement.
  return false;
}

bool Cursor::word(std::string_view field, std::string& out) {
  if (done()) return fail(field, "missing value");
  // Quoted and bare tokens are both accepted, an empty quoted one included.
  out = next().text;
  return true;
}

bool Cursor::number(std::string_view field, float& out) {
  if (done()) return fail(field, "missing number");
  const Token& t = next();
  if (t.quoted || !parseFloat(t.text, out)) return fail(field, "expected a number, found \"" + t.text + "\"");
  return true;
}

bool Cursor::integer(std::string_view field, int& out) {
  if (done()) return fail(field, "missing whole number");
  const Token& t = next();
  if (t.quoted || !parseInt(t.text, out)) return fail(field, "expected a whole number, found \"" + t.text + "\"");
  return true;
}

bool Cursor::vec3(std::string_view field, Vec3& out) {
  // Stops at the first bad component, leaving the earlier ones written.
  return number(field, out.x) && number(field, out.y) && number(field, out.z);
}

}  // namespace engine::anim::detail
