/*
 * Reads materials from text with one `key = value` per line. The loader registered here finds the
 * file in the content directory and hands its text to Material::parse. A bad line is logged with
 * file and line number and parsing goes on, so parse still returns a material; only an unreadable
 * file makes the loader return null with an error. A texture field loads a further asset through
 * the same AssetLibrary.
 */
#include "engine/render/material.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/module_support.h"
#include "engine/core/world.h"

namespace engine {
namespace {

std::string trim(const std::string& s) {
  // getline leaves the '\r' of Windows line endings in place, so it has to count as blank.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool parseFloat(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be used up, so "1.5x" is refused. from_chars ignores the locale, so a
  // decimal point reads the same on every system.
  return ec == std::errc() && p == end;
}

bool parseColor(const std::string& text, Color& out) {
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7 && text.size() != 9) return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Seven characters give three rounds and leave alpha at 255; nine give four. "#ff8000" becomes
    // 255, 128, 0, 255. Checking p refuses a pair such as "1g", where only one digit was read.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
      auto [p, ec] = std::from_chars(text.data() + 1 + i * 2, text.data() + 3 + i * 2, v[i], 16);
      if (ec != std::errc() || p != text.data() + 3 + i * 2) return false;
    }
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
  }
  std::istringstream in(text);
  std::vector<float> n;
  std::string word;
  while (in >> word) {
    float f;
    if (!parseFloat(word, f)) return false;
    n.push_back(f);
  }
  // Three numbers mean opaque. The numbers are not limited to 0..1, so brighter values pass
  // through.
  if (n.size() != 3 && n.size() != 4) return false;
  out = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f};
  return true;
}

}  // namespace

AssetRef<Material> Material::create(const std::string& name, Color color) {
  // Each call makes a separate material, even for a name used before.
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  return AssetRef<Material>{m};
}

std::shared_ptr<Material> Material::parse(const std::string& name, const std::string& text,
                                          const std::string& file) {
  auto m = std::make_shared<Material>();
  m->name = name;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // '#' starts a comment, except as the first character of a value (a hex colour).
    size_t from = 0;
    // In "color = #ff0000 # red" the value's '#' is at 8, so the search starts at 9 and cuts at
    // 16. A '#' before the '=' makes the rest a comment, whatever it holds.
    if (size_t eq = line.find('='); eq != std::string::npos && line.find('#') > eq) {
      size_t v = line.find_first_not_of(" \t", eq + 1);
      if (v != std::string::npos && line[v] == '#') from = v + 1;
    }
    if (size_t hash = line.find('#', from); hash != std::string::npos) line.resize(hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    auto report = [&](const std::string& key, const std::string& why) {
      logLine(file, ":", lineNo, ": material '", name, "' field '", key, "': ", why);
    };
    if (eq == std::string::npos) {
      report(line, "expected key = value");
      continue;
    }
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    bool ok = true;
    if (key == "color") ok = parseColor(value, m->color);
    else if (key == "emissive") ok = parseColor(value, m->emissive);
    else if (key == "specular") ok = parseFloat(value, m->specular);
    else if (key == "shininess") ok = parseFloat(value, m->shininess);
    else if (key == "unlit") {
      ok = value == "true" || value == "false";
      if (ok) m->unlit = value == "true";
    } else if (key == "texture") {
      std::string why;
      auto t = std::dynamic_pointer_cast<Texture>(AssetLibrary::global().load(Texture::kAssetType, value, why));
      if (!t) {
        report(key, why);
        // The reason is already logged, so this skips the general message below.
        continue;
      }
      m->texture.ptr = std::move(t);
    } else if (key == "tiling") {
      std::istringstream words(value);
      std::string a, b, extra;
      words >> a >> b >> extra;
      float u = 0, v = 0;
      // One number serves both axes: "2" gives (2, 2) and "2 3" gives (2, 3). Zero, negative or a
      // third word is refused, and the old tiling stays.
      ok = parseFloat(a, u) && (b.empty() || parseFloat(b, v)) && extra.empty() && u > 0 && (b.empty() || v > 0);
      if (ok) m->tiling = Vec2(u, b.empty() ? u : v);
    } else if (key == "uv") {
      ok = value == "box" || value == "mesh";
      if (ok) m->meshUv = value == "mesh";
    } else if (key == "wrap") {
      ok = value == "repeat" || value == "clamp";
      if (ok) m->clamp = value == "clamp";
    } else {
      report(key, "unknown field");
      continue;
    }
    if (!ok) report(key, "bad value '" + value + "'");
  }
  return m;
}

void registerMaterialLoader() {
  AssetLibrary::global().addLoader(Material::kAssetType, [](const std::string& name, std::string& error)
                                                             -> std::shared_ptr<Asset> {
    // Looked up at each load, not at registration, so the loader may be registered before a world
    // exists and still follow that world's directory later.
    std::string dir = World::current() ? World::current()->contentDir() : std::string(IRONHOLD_SOURCE_CONTENT);
    std::string path = dir + "/materials/" + name + ".mat";
    std::string text;
    if (!readTextFile(path, text)) {
      error = "no material '" + name + "' (" + path + ")";
      return nullptr;
    }
    return Material::parse(name, text, path);
  });
}

}  // namespace engine
