/*
 * Holds the process-wide skin source and resource module. Setting a folder clears the package and
 * setting a package clears the folder, so at most one is set.
 */
#include "kit/SkinResources.h"

#include <atomic>

#include "platform/Mutex.h"

namespace orrin::kit {

namespace {

// A single pointer, so an atomic suffices without the mutex.
std::atomic<const void*> g_module{nullptr};
platform::Mutex g_skinMutex;
SkinSource g_skin ORRIN_GUARDED_BY(g_skinMutex);

}  // namespace

void SetResourceModule(const void* module) { g_module.store(module); }

const void* ResourceModule() { return g_module.load(); }

void SetResourceFolder(const std::string& folder) {
  platform::MutexLock guard(g_skinMutex);
  g_skin = SkinSource{folder, {}};
}

void SetResourcePackage(const std::string& packagePath) {
  platform::MutexLock guard(g_skinMutex);
  g_skin = SkinSource{{}, packagePath};
}

SkinSource CurrentSkinSource() {
  platform::MutexLock guard(g_skinMutex);
  // Returns a copy, so callers use it after the lock is released.
  return g_skin;
}

}  // namespace orrin::kit
