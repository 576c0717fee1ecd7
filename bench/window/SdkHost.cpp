// The game side of the window benchmark: loads libOrrinGameSDK64.so with dlopen as a game does,
// initialises it against the account server, then opens the login page.
//
//   bench_window_sdk_host LIBRARY SKIN URL
//
// Prints "rss_before_kib=N" (after OnInitResult(true), before the page) and "start_ns=T" (the
// steady clock just before OpenLoginPage), then waits to be ended by the benchmark, which watches
// the X server for the window's first frame and reads this process's memory with the window up.

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "OrrinGameSDKExports.h"
#include "support/InitConfig.h"
#include "support/QuietListener.h"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class Listener final : public orrin::test::QuietListener {
 public:
  void OnInitResult(bool success) override {
    std::lock_guard guard(mutex_);
    result_ = success ? 1 : 0;
    answered_.notify_all();
  }

  bool WaitForInit() {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, std::chrono::seconds(30), [this] { return result_ >= 0; });
    return result_ == 1;
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  int result_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY SKIN URL\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "sdk host: %s\n", dlerror());
    return 1;
  }
  OrrinSdkExports sdk;
  OrrinResolveSdkExports(sdk, [library](const char* name) { return dlsym(library, name); });
  if (sdk.CreateQVRGameSDK == nullptr || sdk.OpenLoginPage == nullptr) {
    std::fprintf(stderr, "sdk host: the exports are missing\n");
    return 1;
  }
  static Listener listener;
  static SdkInitConfig config = orrin::test::MakeInitConfig(
      listener,
      {.gameId = "bench-game", .packageName = "bench.package", .urlRoot = argv[3], .uiResourcePath = argv[2]});
  sdk.CreateQVRGameSDK(&config);
  if (!listener.WaitForInit()) {
    std::fprintf(stderr, "sdk host: initialisation failed\n");
    return 1;
  }
  std::printf("rss_before_kib=%ld\n", ResidentKiB());
  const auto start = std::chrono::steady_clock::now();
  const int opened = sdk.OpenLoginPage(nullptr, true);
  std::printf(
      "start_ns=%lld\nopened=%d\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()),
      opened);
  std::fflush(stdout);
  while (true) pause();
}
