// A stand-in SDK library for the launcher tests, built in several variants:
//   FAKE_SDK_NO_DOWNLOADER  without OpenDownloaderLoginPage
//   FAKE_SDK_NOT_READY      GetUserInfo reports sdkInit false
//   FAKE_SDK_NO_VERSION     without the required GetSdkVersion
// OpenDownloaderLoginPage writes "opened.txt" beside the library with the record it was given.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#define ORRIN_SDK_BUILDING_LIBRARY
#include "OrrinGameSDK.h"

namespace {

// CreateQVRGameSDK fills this copy, and OpenDownloaderLoginPage and GetUserInfo read it later, so
// those two calls need CreateQVRGameSDK to have run first.
SdkInitConfig g_config{};

std::string Narrow(const char16_t* text) {
  std::string out;
  // Units below 0x80 pass through as ASCII, and anything else becomes '?'. A Chinese folder name
  // therefore comes out as question marks, and the loop stops at the first 0 unit.
  for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::string OwnFolder() {
  Dl_info info{};
  // dladdr on a function of this library gives the library's own file path. The result keeps
  // everything up to and including the last '/'. With no '/' at all, npos+1 wraps to 0 and the
  // result is empty.
  dladdr(reinterpret_cast<void*>(&OwnFolder), &info);
  const std::string path = info.dli_fname != nullptr ? info.dli_fname : "";
  return path.substr(0, path.rfind('/') + 1);
}

std::string WorkingFolder() {
  char path[4096] = {};
  // This gives an empty string when getcwd fails, for example when the path does not fit in 4096
  // bytes.
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

}  // namespace

ORRIN_SDK_API void ORRIN_SDK_CALL CreateQVRGameSDK(const SdkInitConfig* config) { g_config = *config; }
ORRIN_SDK_API void ORRIN_SDK_CALL ReleaseQVRGameSDK() {}
ORRIN_SDK_API int ORRIN_SDK_CALL OpenLoginPage(HWND, bool) { return 0; }
#ifndef FAKE_SDK_NO_DOWNLOADER
ORRIN_SDK_API int ORRIN_SDK_CALL OpenDownloaderLoginPage(HWND host, bool async) {
  // The file is written beside the library so the launcher tests find it in the game folder.
  FILE* file = std::fopen((OwnFolder() + "opened.txt").c_str(), "w");
  if (file == nullptr) return 1;
  // A null host prints as "(nil)" with glibc's %p, and the launcher test expects exactly that. The
  // listener is reported only as 1 or 0.
  std::fprintf(file,
               "host=%p\nasync=%d\nlistener=%d\nGameId=%s\nPackageName=%s\nUrlRoot=%s\nmachineId=%s\n"
               "uiResourcePath=%s\nconfigPath=%s\ncwd=%s\n",
               static_cast<void*>(host), async ? 1 : 0, g_config.listener != nullptr ? 1 : 0,
               Narrow(g_config.GameId).c_str(), Narrow(g_config.PackageName).c_str(), Narrow(g_config.UrlRoot).c_str(),
               Narrow(g_config.machineId).c_str(), Narrow(g_config.uiResourcePath).c_str(),
               Narrow(g_config.configPath).c_str(), WorkingFolder().c_str());
  std::fclose(file);
  return 0;
}
#endif
ORRIN_SDK_API int ORRIN_SDK_CALL OpenUserPage(HWND, bool) { return 0; }
ORRIN_SDK_API int ORRIN_SDK_CALL OpenPayPage(HWND, const SdkPayOrder*, bool) { return 0; }
ORRIN_SDK_API void ORRIN_SDK_CALL ReSetQVRGameSDKStatisticConfig(const SdkStatisticConfig*) {}
ORRIN_SDK_API void ORRIN_SDK_CALL GetUserInfo(SdkUserInfo* out) {
#ifdef FAKE_SDK_NOT_READY
  out->sdkInit = false;
#else
  // The SDK counts as ready only when the config it was given had a listener.
  out->sdkInit = g_config.listener != nullptr;
#endif
}
#ifndef FAKE_SDK_NO_VERSION
ORRIN_SDK_API int ORRIN_SDK_CALL GetSdkVersion(char16_t* buffer, int) {
  // This returns an empty version string and ignores the buffer size argument.
  buffer[0] = 0;
  return 0;
}
#endif
