#pragma once
// The built libOrrinGameSDK64.so, copied into a private folder and loaded with dlopen as a game
// loads it, with its eleven exports resolved by name. The copy keeps each test's log file apart.

#include <string>

#include "OrrinGameSDK.h"
#include "support/TempDir.h"

namespace orrin::test {

class SdkLibrary {
 public:
  SdkLibrary();
  ~SdkLibrary();
  SdkLibrary(const SdkLibrary&) = delete;
  SdkLibrary& operator=(const SdkLibrary&) = delete;

  [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
  [[nodiscard]] std::string Folder() const { return folder_.Path(); }
  [[nodiscard]] std::string LibraryPath() const { return folder_.File("libOrrinGameSDK64.so"); }
  // The content of today's log file in the library's folder.
  [[nodiscard]] std::string LogText() const;
  // Looks a symbol up in the loaded library.
  [[nodiscard]] void* Symbol(const char* name) const;

  PFN_CreateQVRGameSDK CreateQVRGameSDK = nullptr;
  PFN_ReleaseQVRGameSDK ReleaseQVRGameSDK = nullptr;
  PFN_OpenLoginPage OpenLoginPage = nullptr;
  PFN_OpenDownloaderLoginPage OpenDownloaderLoginPage = nullptr;
  PFN_OpenLogoutPage OpenLogoutPage = nullptr;
  PFN_OpenUserPage OpenUserPage = nullptr;
  PFN_OpenPayPage OpenPayPage = nullptr;
  PFN_ReSetQVRGameSDKStatisticConfig ReSetQVRGameSDKStatisticConfig = nullptr;
  PFN_GetUserInfo GetUserInfo = nullptr;
  PFN_GetSdkVersion GetSdkVersion = nullptr;
  PFN_SetSDKLogEnable SetSDKLogEnable = nullptr;

 private:
  template <typename T>
  void Resolve(const char* name, T& target);

  TempDir folder_;
  void* handle_ = nullptr;
};

}  // namespace orrin::test
