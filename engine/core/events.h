#pragma once
// The event log: one JSON object per line, with the frame and game time of each event.
// Scene switches, time-scale changes, preference writes, log lines, operation calls
// from buttons and scripts, ad requests. Same seed and inputs give the same log.
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

class EventLog {
 public:
  static EventLog& global();
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }
  // `fields` is a JSON fragment without braces, e.g. R"("scene":"M_MainMenu")".
  void record(std::string_view kind, std::string_view fields = {});
  // Frame and time stamps come from the running world.
  void setClock(unsigned long long frame, double gameTime) {
    frame_ = frame;
    time_ = gameTime;
  }
  static std::string quote(std::string_view text);  // a JSON string literal

 private:
  std::FILE* file_ = nullptr;
  unsigned long long frame_ = 0;
  double time_ = 0;
};

}  // namespace engine
