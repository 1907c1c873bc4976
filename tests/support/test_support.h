#pragma once
// Shared test helpers: a temp folder that cleans up, and a world with every engine
// type registered.
#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder under the system temp dir, removed when this goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
