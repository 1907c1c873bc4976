/*
 * Keeps log lines in one shared state, echoing them to stderr and passing them to an optional
 * listener, and offers a separate helper that makes control characters visible.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {
struct LogState {
  std::vector<std::string> lines;
  bool echo = true;
  std::function<void(std::string_view)> listener;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::write(std::string_view line) {
  auto& s = state();
  std::string l(line);
  // One write stays one stored line. contains() compares whole lines, so it must be given the text
  // with spaces in place of newlines.
  std::replace(l.begin(), l.end(), '\n', ' ');
  if (s.echo) std::fprintf(stderr, "%s\n", l.c_str());
  if (s.listener) s.listener(l);
  // Bounded so a long headless run cannot grow without end.
  if (s.lines.size() >= 100000) s.lines.erase(s.lines.begin(), s.lines.begin() + 50000);
  // The move gives up l, so this comes after the echo and the listener. A trim at 100000 lines
  // leaves 50001 once this one is added.
  s.lines.push_back(std::move(l));
}
std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact; an escape byte, 0x1b,
    // comes out as the four characters \x1b.
    if (c >= 0x20 && c != 0x7f) {
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

const std::vector<std::string>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }
bool Log::contains(std::string_view line) {
  for (auto& l : state().lines)
    if (l == line) return true;
  return false;
}
void Log::setEcho(bool echo) { state().echo = echo; }
void Log::setListener(std::function<void(std::string_view)> listener) { state().listener = std::move(listener); }

}  // namespace engine
