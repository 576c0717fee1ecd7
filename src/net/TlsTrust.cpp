#include "net/TlsTrust.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace orrin::net {

namespace {

std::mutex g_caFileMutex;
std::string g_configuredCaFile;  // guarded by g_caFileMutex

}  // namespace

void SetConfiguredCaFile(std::string path) {
  std::lock_guard guard(g_caFileMutex);
  g_configuredCaFile = std::move(path);
}

std::string ConfiguredCaFile() {
  std::lock_guard guard(g_caFileMutex);
  return g_configuredCaFile;
}

std::string ExtraCaFile() {
  const char* fromEnvironment = std::getenv(kCaFileVariable);
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
    return fromEnvironment;
  }
  return ConfiguredCaFile();
}

}  // namespace orrin::net
