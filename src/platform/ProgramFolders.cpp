/*
 * Locates the library through dladdr and the executable through /proc/self/exe. HostFolder returns
 * the process-wide override set by ScopedHostFolder under g_overrideMutex, else the executable's
 * folder.
 */
#include "platform/ProgramFolders.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "platform/Mutex.h"

namespace orrin::platform {

namespace {

Mutex g_overrideMutex;
std::string g_hostOverride ORRIN_GUARDED_BY(g_overrideMutex);

std::string ExecutablePath() {
  std::array<char, 4096> buffer{};
  // readlink writes no terminator, so the returned length builds the string; on failure the path
  // is empty and so is its folder.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
    return folder;
  }
  return folder + '/';
}

std::string LibraryFolder() {
  Dl_info info{};
  // dladdr on a function of this file names the binary holding it; if that fails, the executable's
  // folder is used.
  if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return FolderOf(ExecutablePath());
  }
  std::array<char, 4096> resolved{};
  if (realpath(info.dli_fname, resolved.data()) != nullptr) {
    return FolderOf(resolved.data());
  }
  return FolderOf(info.dli_fname);
}

const void* LibraryModuleHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryModuleHandle), &info) == 0) {
    return nullptr;
  }
  return info.dli_fbase;
}

std::string HostFolder() {
  {
    MutexLock guard(g_overrideMutex);
    if (!g_hostOverride.empty()) {
      return g_hostOverride;
    }
  }
  return FolderOf(ExecutablePath());
}

ScopedHostFolder::ScopedHostFolder(std::string folder) {
  MutexLock guard(g_overrideMutex);
  // The previous override is saved and restored on destruction, so nested scopes unwind when
  // destroyed innermost first; the folder gets a trailing '/'.
  previous_ = std::exchange(g_hostOverride, WithTrailingSeparator(folder));
}

ScopedHostFolder::~ScopedHostFolder() {
  MutexLock guard(g_overrideMutex);
  g_hostOverride = previous_;
}

}  // namespace orrin::platform
