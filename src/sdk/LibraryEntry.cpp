// Load and unload hooks of the shared library: the log goes to the library's own folder.

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/ProgramFolders.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  orrin::base::CSdkLogger::Instance().SetLogDirectory(orrin::base::Utf8ToWide(orrin::platform::LibraryFolder()));
}

__attribute__((destructor)) void OnLibraryUnload() { SDK_LOG_INFO("DLL unloaded"); }

}  // namespace
