#pragma once
// What the engine modules share when they set themselves up: reading their text files,
// splitting a settings line into words, and taking in the components that came to life
// before the module was installed.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// Reads a whole file into `out`; false (and `out` untouched) when it cannot be read, with
// the reason in `why` if given. Only regular files are read: a folder, a device such as
// /dev/zero or a FIFO is refused before opening it (reading one throws, never ends or
// blocks), and so is a file larger than `maxBytes`.
inline constexpr size_t kTextFileLimit = size_t(64) << 20;
inline bool readTextFile(const std::string& path, std::string& out, std::string* why = nullptr,
                         size_t maxBytes = kTextFileLimit) {
  auto refuse = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return refuse("no such file");
  if (!std::filesystem::is_regular_file(status)) return refuse("not a regular file");
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > maxBytes) return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot read the file");
  std::string text;
  if (!ec) text.reserve(size_t(size));
  char chunk[16384];
  // The size can change under us: stop reading one byte past the limit.
  while (text.size() <= maxBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, size_t(in.gcount()));
  if (in.bad()) return refuse("cannot read the file");
  if (text.size() > maxBytes) return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  out = std::move(text);
  return true;
}

// Splits one line of a settings file into words. Words are parted by spaces, tabs and
// carriage returns; a "quoted word" may hold any of them; `#` outside quotes starts a
// comment. False, with `out` holding the words before it, on a quote left open.
inline bool splitWords(std::string_view line, std::vector<std::string>& out) {
  out.clear();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '#') break;
    if (blank(c)) {
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !blank(line[end]) && line[end] != '#') ++end;
    out.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

namespace detail {
template <class T, class F>
void forEachLiveComponentBelow(GameObject& o, F& f) {
  if (!o.activeInHierarchy() || o.destroyed()) return;
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->isActiveAndEnabled()) f(*t);
  for (GameObject* child : o.children()) forEachLiveComponentBelow<T>(*child, f);
}
}  // namespace detail

// Calls `f(T&)` for every live (active and enabled) component of type T, or derived from
// it, on the world's scene and persistent objects: parents before children, components
// in their order. For a module installed after its components' onEnable ran, so they
// join it now. `f` must not add or remove objects.
template <class T, class F>
void forEachLiveComponent(World& world, F&& f) {
  for (auto* roots : {&world.sceneRoots(), &world.persistentRoots()})
    for (GameObject* root : *roots) detail::forEachLiveComponentBelow<T>(*root, f);
}

}  // namespace engine
