#include "platform/MachineIdCache.h"
#include "platform/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace orrin::platform {

namespace {

constexpr const char* kCacheFileName = "OrrinGameSDK/mid";
constexpr std::streamsize kMaxReadBytes = 256;

// The value of an environment variable when it names an absolute folder, else empty.
std::string AbsoluteFolderFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return value;
}

}  // namespace

MachineIdCache::MachineIdCache(std::string path) : path_(std::move(path)) {}

MachineIdCache MachineIdCache::ForCurrentUser() { return MachineIdCache(DefaultPath()); }

std::string MachineIdCache::DefaultPath() {
  if (std::string cacheHome = AbsoluteFolderFrom("XDG_CACHE_HOME"); !cacheHome.empty()) {
    return cacheHome + "/" + kCacheFileName;
  }
  if (std::string home = AbsoluteFolderFrom("HOME"); !home.empty()) {
    return home + "/.cache/" + kCacheFileName;
  }
  return {};
}

std::string MachineIdCache::Read() const {
  if (path_.empty()) {
    return {};
  }
  std::ifstream in(path_, std::ios::binary);
  std::string content(static_cast<size_t>(kMaxReadBytes), '\0');
  in.read(content.data(), kMaxReadBytes);
  content.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return content;
}

// Written to a fresh temporary file beside the cache file and renamed over it: two processes that
// compute the identifier at the same time each leave a whole file, the last one wins, and a link
// planted at the name is replaced, never written through.
bool MachineIdCache::Write(const std::string& value) const {
  if (path_.empty()) {
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  return ReplaceFileContents(path_, value, kSharedFileMode);
}

}  // namespace orrin::platform
