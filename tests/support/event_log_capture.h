#pragma once
// The global event log written to a file in a test's folder and read back: lines since
// the last drain() that hold every one of some parts.
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/events.h"

namespace testing_support {

class EventLogCapture {
 public:
  void open(const std::string& path) {
    path_ = path;
    engine::EventLog::global().open(path_);
  }
  int count(std::initializer_list<std::string> parts) {
    read();
    int n = 0;
    for (auto& line : lines_) {
      bool all = true;
      for (auto& p : parts) all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }
  void drain() {
    read();
    lines_.clear();
  }
  const std::string& path() const { return path_; }

 private:
  // The log is closed to read it and reopened empty; what was read is kept here.
  void read() {
    auto& log = engine::EventLog::global();
    log.close();
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
    log.open(path_);
  }
  std::string path_;
  std::vector<std::string> lines_;
};

}  // namespace testing_support
