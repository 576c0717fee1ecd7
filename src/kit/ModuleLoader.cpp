#include "kit/ModuleLoader.h"

#include <dlfcn.h>

#include "base/CSdkLogger.h"
#include "platform/Mutex.h"
#include "platform/ProgramFolders.h"

namespace orrin::kit {

namespace {

platform::Mutex g_folderMutex;
std::string g_folder ORRIN_GUARDED_BY(g_folderMutex);  // empty: the folder of the kit's own file

}  // namespace

void SetModuleFolder(std::string folder) {
  platform::MutexLock lock(g_folderMutex);
  g_folder = platform::WithTrailingSeparator(folder);
}

std::string ModuleFolder() {
  {
    platform::MutexLock lock(g_folderMutex);
    if (!g_folder.empty()) {
      return g_folder;
    }
  }
  return platform::LibraryFolder();
}

void* OpenModuleEntry(const char* file, const char* entry) {
  const std::string folder = ModuleFolder();
  // Only a module at a known place is loaded: with no absolute folder, the loader would search
  // the system's library path and could pick up a file of the same name from anywhere.
  if (folder.empty() || folder.front() != '/') {
    SDK_LOG_ERROR("Module %s not loaded: the folder of the library is not known (\"%s\")", file, folder.c_str());
    return nullptr;
  }
  const std::string path = folder + file;
  // Local binding: the module's own symbols never stand in for anyone else's.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    SDK_LOG_ERROR("Module %s could not be loaded: %s", path.c_str(), reason != nullptr ? reason : "");
    return nullptr;
  }
  void* symbol = dlsym(module, entry);
  if (symbol == nullptr) {
    SDK_LOG_ERROR("Module %s has no entry %s", path.c_str(), entry);
    dlclose(module);
    return nullptr;
  }
  return symbol;
}

}  // namespace orrin::kit
