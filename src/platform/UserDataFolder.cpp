#include "platform/UserDataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace orrin::platform {
namespace {

constexpr const char* kFolderName = "OrrinGameSDK";
constexpr mode_t kPrivateFolderMode = 0700;

std::string AbsoluteFolderFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return value;
}

// mkdir of every missing folder on the way to `folder`, each with the private mode.
bool CreateFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string step = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!step.empty() && ::mkdir(step.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      return true;
    }
  }
}

}  // namespace

std::string UserDataFolder() {
  if (std::string dataHome = AbsoluteFolderFrom("XDG_DATA_HOME"); !dataHome.empty()) {
    return dataHome + "/" + kFolderName;
  }
  if (std::string home = AbsoluteFolderFrom("HOME"); !home.empty()) {
    return home + "/.local/share/" + kFolderName;
  }
  return {};
}

bool EnsurePrivateFolder(const std::string& folder) {
  if (folder.empty() || !CreateFolders(folder)) {
    return false;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  if ((info.st_mode & 0777) != kPrivateFolderMode) {
    // A folder made earlier (by an older version or by hand) with a wider mode is narrowed, so
    // what is kept inside is not readable by others whoever created the folder.
    return ::chmod(folder.c_str(), kPrivateFolderMode) == 0;
  }
  return true;
}

}  // namespace orrin::platform
