#include "launcher/SdkModule.h"

#include <dlfcn.h>

#include <cstdio>

namespace orrin::launcher {

namespace {

template <typename Function>
bool Resolve(void* handle, const char* name, Function& target, bool required) {
  target = reinterpret_cast<Function>(dlsym(handle, name));
  if (target == nullptr && required) {
    std::fprintf(stderr, "OrrinDownLoad: the SDK library has no entry point %s\n", name);
  }
  return target != nullptr || !required;
}

}  // namespace

bool SdkModule::Load(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    std::fprintf(stderr, "OrrinDownLoad: cannot load %s: %s\n", path.c_str(), error != nullptr ? error : "");
    return false;
  }
  bool complete = true;
  complete &= Resolve(library, "CreateQVRGameSDK", CreateQVRGameSDK, true);
  complete &= Resolve(library, "ReleaseQVRGameSDK", ReleaseQVRGameSDK, true);
  complete &= Resolve(library, "OpenLoginPage", OpenLoginPage, true);
  complete &= Resolve(library, "OpenDownloaderLoginPage", OpenDownloaderLoginPage, false);
  complete &= Resolve(library, "OpenLogoutPage", OpenLogoutPage, false);
  complete &= Resolve(library, "OpenUserPage", OpenUserPage, true);
  complete &= Resolve(library, "OpenPayPage", OpenPayPage, true);
  complete &= Resolve(library, "ReSetQVRGameSDKStatisticConfig", ReSetQVRGameSDKStatisticConfig, true);
  complete &= Resolve(library, "GetUserInfo", GetUserInfo, true);
  complete &= Resolve(library, "GetSdkVersion", GetSdkVersion, true);
  complete &= Resolve(library, "SetSDKLogEnable", SetSDKLogEnable, false);
  if (!complete) {
    dlclose(library);
    *this = SdkModule{};
    return false;
  }
  handle = library;
  return true;
}

}  // namespace orrin::launcher
