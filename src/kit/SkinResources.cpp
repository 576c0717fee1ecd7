#include "kit/SkinResources.h"

#include <atomic>
#include <mutex>

namespace orrin::kit {

namespace {

std::atomic<const void*> g_module{nullptr};
std::mutex g_skinMutex;
SkinSource g_skin;  // guarded by g_skinMutex

}  // namespace

void SetResourceModule(const void* module) { g_module.store(module); }

const void* ResourceModule() { return g_module.load(); }

void SetResourceFolder(const std::string& folder) {
  std::lock_guard guard(g_skinMutex);
  g_skin = SkinSource{folder, {}};
}

void SetResourcePackage(const std::string& packagePath) {
  std::lock_guard guard(g_skinMutex);
  g_skin = SkinSource{{}, packagePath};
}

SkinSource CurrentSkinSource() {
  std::lock_guard guard(g_skinMutex);
  return g_skin;
}

}  // namespace orrin::kit
