#pragma once
// Settings: page addresses, ad unit identifiers, window size, quality, data folder.
// Three layers, later ones winning: the defaults file (content/settings.ini), the
// user's file (settings.ini in the data folder) and the command line (--set key=value).
//
// File format: `key = value` lines, `# comments`, `[section]` headers that prefix the
// keys that follow ("[ads]" + "interstitial = x" is "ads.interstitial").
// A value that does not read as the type asked for is reported once (file, line, key)
// and the caller's default is used.
#include <map>
#include <string>
#include <string_view>

namespace engine {

class Settings {
 public:
  // Reads a file into the layer; false (and one log line) if it cannot be read, is no
  // regular file, holds a NUL byte or is larger than kFileLimit. A missing file that is
  // not `required` is no fault and logs nothing.
  static constexpr size_t kFileLimit = size_t(1) << 20;
  bool loadFile(const std::string& path, bool required);
  // "key=value" from the command line.
  bool setFromArgument(std::string_view keyEqualsValue);
  void set(const std::string& key, const std::string& value, std::string origin = "code");
  // Copies every value of `other` over this one's.
  void merge(const Settings& other);

  bool has(std::string_view key) const;
  std::string getString(std::string_view key, const std::string& fallback = "") const;
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0) const;
  bool getBool(std::string_view key, bool fallback = false) const;
  // Where a value came from ("file:line", "command line"), for messages; empty if unset.
  std::string origin(std::string_view key) const;

  static Settings& global();

 private:
  struct Entry {
    std::string value;
    std::string origin;  // "file:line" or "command line"
  };
  void reportBad(std::string_view key, const Entry& e, const char* expected) const;
  std::map<std::string, Entry, std::less<>> values_;
  mutable std::map<std::string, bool, std::less<>> reported_;
};

}  // namespace engine
