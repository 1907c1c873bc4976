#pragma once
// The game's diagnostics: single lines. Every line goes to stderr (unless quiet), to the
// capture buffer tests read, and to the event log when one is open.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  // Writes one line. Newlines inside are replaced so a line stays a line.
  static void write(std::string_view line);
  // Lines written since the last clear (tests and `expect log` read these).
  static const std::vector<std::string>& lines();
  static void clear();
  static bool contains(std::string_view line);
  // Off by default in tests: lines are still captured, just not echoed.
  static void setEcho(bool echo);
  // One extra listener (the event log).
  static void setListener(std::function<void(std::string_view)> listener);
};

// Text from outside the game (a service's error, an identifier) made safe to show in a
// line or a label: every control character becomes an escape (\n, \r, \t, \xHH).
std::string escapeControls(std::string_view text);

// Formats with operator<< and writes one line: logLine("Open Tanks1 Level: ", n).
template <class... Args>
void logLine(const Args&... args);

}  // namespace engine

#include <sstream>
namespace engine {
template <class... Args>
void logLine(const Args&... args) {
  std::ostringstream s;
  (s << ... << args);
  Log::write(s.str());
}
}  // namespace engine
