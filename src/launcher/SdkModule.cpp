/*
 * Opens the SDK library with dlopen and fills the inherited OrrinSdkExports pointers through
 * OrrinResolveSdkExports with a dlsym callback. Only a library that has every required entry point
 * stays loaded.
 */
#include "launcher/SdkModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace orrin::launcher {

namespace {

// Entry points a library may lack: the launcher then does without what they offer.
constexpr std::string_view kOptionalEntryPoints[] = {"OpenDownloaderLoginPage", "OpenLogoutPage", "SetSDKLogEnable"};

// Any name not in the optional list counts as required.
[[nodiscard]] bool IsRequired(std::string_view name) {
  return std::find(std::begin(kOptionalEntryPoints), std::end(kOptionalEntryPoints), name) ==
         std::end(kOptionalEntryPoints);
}

}  // namespace

bool SdkModule::Load(const std::string& path) {
  // RTLD_NOW resolves the library's own symbols at load, so a missing dependency fails here rather
  // than at a later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    std::fprintf(stderr, "OrrinDownLoad: cannot load %s: %s\n", path.c_str(), error != nullptr ? error : "");
    return false;
  }
  bool complete = true;
  OrrinResolveSdkExports(*this, [&](const char* name) {
    void* symbol = dlsym(library, name);
    // A missing optional entry point is left null without a message.
    if (symbol == nullptr && IsRequired(name)) {
      std::fprintf(stderr, "OrrinDownLoad: the SDK library has no entry point %s\n", name);
      complete = false;
    }
    return symbol;
  });
  if (!complete) {
    // Clearing *this drops every pointer already resolved into the closed library, so none can be
    // called by mistake.
    dlclose(library);
    *this = SdkModule{};
    return false;
  }
  handle = library;
  return true;
}

}  // namespace orrin::launcher
