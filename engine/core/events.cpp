/*
 * Writes events as JSON lines to one file, each stamped with the values last given to setClock;
 * while no file is open, recording does nothing.
 */
#include "engine/core/events.h"

namespace engine {

EventLog& EventLog::global() {
  static EventLog e;
  return e;
}

bool EventLog::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void EventLog::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void EventLog::record(std::string_view kind, std::string_view fields) {
  if (!file_) return;
  // The comma appears only when there are fields. They go in verbatim, so text values inside them
  // need quote() first.
  std::fprintf(file_, "{\"frame\":%llu,\"time\":%.4f,\"event\":\"%.*s\"%s%.*s}\n", frame_, time_,
               int(kind.size()), kind.data(), fields.empty() ? "" : ",", int(fields.size()), fields.data());
}

std::string EventLog::quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up, which are negative where char is signed, out of
        // this branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace engine
