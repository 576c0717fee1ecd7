#include "platform/UserDataFolder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/SafeFiles.h"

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
  // A folder made earlier (by an older version or by hand) with a wider mode is narrowed, so what
  // is kept inside is not readable by others. When XDG_DATA_HOME is on a shared place, what stands
  // at the name may be a link or a folder planted by someone else: that is left as it is.
  return EnsureOwnFolder(folder, kPrivateFolderMode);
}

}  // namespace orrin::platform
