// A game host for the module tests: loads the library with dlopen as a game does, starts the SDK
// against the account server named on the command line (the identity of "GameConfig.ini" beside
// it), opens no window, and prints whether the SDK initialised and every shared object mapped into
// the process then, one "mapped: PATH" line each. It releases the SDK and exits 0 when
// initialisation succeeded. With --login it then opens the login page on a worker thread, prints
// "login opened: RESULT" and waits to be ended by a signal.
//
//   module_probe_host LIBRARY URL_ROOT SKIN_PATH [--login]

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "OrrinGameSDKExports.h"
#include "support/InitConfig.h"
#include "support/QuietListener.h"

namespace {

void PrintMappedObjects() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> printed;
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos &&
        printed.insert(line.substr(path)).second) {
      std::printf("mapped: %s\n", line.c_str() + path);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool login = argc == 5 && std::string(argv[4]) == "--login";
  if (argc != 4 && !login) {
    std::fprintf(stderr, "usage: %s LIBRARY URL_ROOT SKIN_PATH [--login]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  OrrinSdkExports sdk;
  OrrinResolveSdkExports(sdk, [library](const char* name) { return dlsym(library, name); });
  if (sdk.CreateQVRGameSDK == nullptr || sdk.ReleaseQVRGameSDK == nullptr || sdk.GetUserInfo == nullptr) {
    std::fprintf(stderr, "exports missing\n");
    return 1;
  }
  orrin::test::QuietListener listener;
  static SdkInitConfig config = orrin::test::MakeInitConfig(
      listener,
      {.gameId = "demo-game", .packageName = "com.orrin.demo", .urlRoot = argv[2], .uiResourcePath = argv[3]});
  sdk.CreateQVRGameSDK(&config);
  SdkUserInfo info{};
  sdk.GetUserInfo(&info);
  std::printf("initialised: %d\n", info.sdkInit ? 1 : 0);
  PrintMappedObjects();
  std::fflush(stdout);
  if (login && info.sdkInit) {
    std::printf("login opened: %d\n", sdk.OpenLoginPage != nullptr ? sdk.OpenLoginPage(nullptr, true) : -1);
    std::fflush(stdout);
    while (true) {
      pause();
    }
  }
  sdk.ReleaseQVRGameSDK();
  return info.sdkInit ? 0 : 1;
}
