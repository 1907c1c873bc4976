/*
 * Holds settings as text under full keys and turns them into numbers or flags only when they are
 * read. loadFile, setFromArgument, set and merge write into the one map values_, where a later
 * write replaces an earlier one, so the order of these calls decides which layer wins. Each entry
 * carries its origin, which reportBad puts in the message when a typed getter cannot read the
 * text.
 */
#include "engine/core/settings.h"

#include <charconv>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/module_support.h"

namespace engine {

static std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

Settings& Settings::global() {
  static Settings s;
  return s;
}

bool Settings::loadFile(const std::string& path, bool required) {
  std::string text, why;
  // The text is read whole before parsing, so an unreadable or oversized file leaves values_
  // untouched.
  if (!readTextFile(path, text, &why, kFileLimit)) {
    // A player's own file may well be missing; anything else in its place is worth a line.
    if (required || why != "no such file") logLine("settings: ", path, ": ", why);
    return false;
  }
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    logLine("settings: ", path, ": not a text file (a NUL byte at offset ", nul, ")");
    return false;
  }
  std::istringstream in(text);
  std::string line, section;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    // A header replaces the section before it rather than nesting in it, and an empty "[]" returns
    // to keys without a prefix.
    if (t.front() == '[' && t.back() == ']') {
      section = trim(std::string_view(t).substr(1, t.size() - 2));
      continue;
    }
    // Only the first '=' splits the line, so "url = a?b=c" gives the value "a?b=c". A line without
    // one is logged and skipped, and the rest of the file still loads.
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      logLine("settings: ", path, ":", n, ": expected 'key = value', got '", t, "'");
      continue;
    }
    std::string key = trim(std::string_view(t).substr(0, eq));
    std::string value = trim(std::string_view(t).substr(eq + 1));
    // One pair of quotes is taken off after trimming, which lets a value keep spaces at its ends.
    // The size check stops a lone quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!section.empty()) key = section + "." + key;
    values_[key] = {value, path + ":" + std::to_string(n)};
  }
  return true;
}

bool Settings::setFromArgument(std::string_view kv) {
  size_t eq = kv.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    logLine("settings: command line: expected key=value, got '", kv, "'");
    return false;
  }
  // No section applies here, so the key must be written in full, as in "ads.interstitial=x".
  values_[trim(kv.substr(0, eq))] = {trim(kv.substr(eq + 1)), "command line"};
  return true;
}

void Settings::set(const std::string& key, const std::string& value, std::string origin) {
  values_[key] = {value, std::move(origin)};
}

void Settings::merge(const Settings& other) {
  for (auto& [k, e] : other.values_) values_[k] = e;
}

bool Settings::has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string Settings::getString(std::string_view key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second.value;
}

std::string Settings::origin(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second.origin;
}

void Settings::reportBad(std::string_view key, const Entry& e, const char* expected) const {
  std::string k(key);
  // Getters may run every frame, so each key is reported once, whichever type was asked for.
  if (reported_[k]) return;
  reported_[k] = true;
  logLine("settings: ", e.origin, ": '", key, "' expects ", expected, ", got '", e.value, "'");
}

int Settings::getInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& v = it->second.value;
  int out = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  // The number must use up the whole text: "12px" stops at 'p' and gives the fallback, as do an
  // empty value and one too large for int.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
    reportBad(key, it->second, "a whole number");
    return fallback;
  }
  return out;
}

float Settings::getFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& v = it->second.value;
  float out = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
    reportBad(key, it->second, "a number");
    return fallback;
  }
  return out;
}

bool Settings::getBool(std::string_view key, bool fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& v = it->second.value;
  // The words match exactly, case included, so "True" is reported and gives the fallback.
  if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
  if (v == "false" || v == "0" || v == "no" || v == "off") return false;
  reportBad(key, it->second, "true or false");
  return fallback;
}

}  // namespace engine
