/*
 * Keeps the process-wide extra CA path behind a mutex and picks the file for an exchange: a
 * non-empty ORRIN_CA_FILE wins over that setting.
 */
#include "net/TlsTrust.h"

#include <cstdlib>
#include <utility>

#include "platform/Mutex.h"

namespace orrin::net {

namespace {

platform::Mutex g_caFileMutex;
std::string g_configuredCaFile ORRIN_GUARDED_BY(g_caFileMutex);

}  // namespace

void SetConfiguredCaFile(std::string path) {
  platform::MutexLock guard(g_caFileMutex);
  g_configuredCaFile = std::move(path);
}

std::string ConfiguredCaFile() {
  platform::MutexLock guard(g_caFileMutex);
  // Returns a copy taken under the lock, so a concurrent SetConfiguredCaFile cannot change it
  // halfway through.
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
