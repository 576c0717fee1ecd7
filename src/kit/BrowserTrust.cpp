/*
 * Stores the CA-file source under a mutex and calls a copy of it outside the lock, so a slow or
 * re-entrant source does not hold up SetBrowserCaFileSource or other readers.
 */
#include "kit/BrowserTrust.h"

#include "platform/Mutex.h"

namespace orrin::kit {

namespace {

platform::Mutex g_sourceMutex;
BrowserCaFileSource g_source ORRIN_GUARDED_BY(g_sourceMutex);

}  // namespace

void SetBrowserCaFileSource(BrowserCaFileSource source) {
  platform::MutexLock guard(g_sourceMutex);
  g_source = std::move(source);
}

std::string BrowserCaFile() {
  BrowserCaFileSource source;
  {
    platform::MutexLock guard(g_sourceMutex);
    source = g_source;
  }
  return source ? source() : std::string();
}

}  // namespace orrin::kit
