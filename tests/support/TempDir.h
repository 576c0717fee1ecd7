#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#include <string>

namespace orrin::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing '/'.
  [[nodiscard]] const std::string& Path() const { return path_; }
  // `name` inside the folder.
  [[nodiscard]] std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
[[nodiscard]] std::string ReadFile(const std::string& path);
// Writes `content` to `path`, replacing the file.
void WriteFile(const std::string& path, const std::string& content);

}  // namespace orrin::test
