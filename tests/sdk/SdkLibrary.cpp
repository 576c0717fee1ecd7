#include "sdk/SdkLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace orrin::test {

SdkLibrary::SdkLibrary() {
  std::filesystem::copy_file(ORRIN_SDK_LIBRARY, LibraryPath());
  handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    return;
  }
  Resolve("CreateQVRGameSDK", CreateQVRGameSDK);
  Resolve("ReleaseQVRGameSDK", ReleaseQVRGameSDK);
  Resolve("OpenLoginPage", OpenLoginPage);
  Resolve("OpenDownloaderLoginPage", OpenDownloaderLoginPage);
  Resolve("OpenLogoutPage", OpenLogoutPage);
  Resolve("OpenUserPage", OpenUserPage);
  Resolve("OpenPayPage", OpenPayPage);
  Resolve("ReSetQVRGameSDKStatisticConfig", ReSetQVRGameSDKStatisticConfig);
  Resolve("GetUserInfo", GetUserInfo);
  Resolve("GetSdkVersion", GetSdkVersion);
  Resolve("SetSDKLogEnable", SetSDKLogEnable);
}

SdkLibrary::~SdkLibrary() {
  if (handle_ != nullptr) {
    dlclose(handle_);
  }
}

template <typename T>
void SdkLibrary::Resolve(const char* name, T& target) {
  target = reinterpret_cast<T>(dlsym(handle_, name));
}

void* SdkLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string SdkLibrary::LogText() const {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    if (entry.path().filename().string().starts_with("OrrinGameSDK_")) {
      text += ReadFile(entry.path().string());
    }
  }
  return text;
}

}  // namespace orrin::test
