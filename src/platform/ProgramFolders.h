#pragma once
// The two program folders the library works with, each as UTF-8 with a trailing '/':
// the folder of the library file itself (log file) and the folder of the host executable
// (settings files, downloads). Tests may point the host folder elsewhere.

#include <string>

namespace orrin::platform {

// Folder of the binary that contains this code (the shared library when linked into it).
[[nodiscard]] std::string LibraryFolder();
// Base address of the binary that contains this code: the module handle given to the window kit.
[[nodiscard]] const void* LibraryModuleHandle();
// Folder of the running executable, or the override installed by a ScopedHostFolder.
[[nodiscard]] std::string HostFolder();

// Makes HostFolder() answer `folder` for the lifetime of this object (tests).
class ScopedHostFolder {
 public:
  explicit ScopedHostFolder(std::string folder);
  ~ScopedHostFolder();
  ScopedHostFolder(const ScopedHostFolder&) = delete;
  ScopedHostFolder& operator=(const ScopedHostFolder&) = delete;

 private:
  std::string previous_;
};

// `path` cut after its last '/' or '\\' (the folder with its separator); empty when it has none.
[[nodiscard]] std::string FolderOf(const std::string& path);
// `folder` with a trailing '/' added unless it is empty or already ends in '/' or '\\'.
[[nodiscard]] std::string WithTrailingSeparator(const std::string& folder);

}  // namespace orrin::platform
