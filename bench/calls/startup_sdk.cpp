// The SDK side of bench_startup: a game host that loads libOrrinGameSDK64.so with dlopen, as a game
// does, and initialises it against the account server.
//
//   bench_startup_sdk URL
//
// Run from a copy placed in the game's folder, so that the library finds "GameConfig.ini" and
// "Config.ini" beside the host executable. The library is loaded (and its load-time set-up done)
// before the clock starts; timed from the call of CreateQVRGameSDK to the listener's
// OnInitResult, which the library calls on the calling thread at the end of the initialisation.
// Prints "startup-ms=<wall> cpu-ms=<CPU of the process>" and exits 0 after OnInitResult(true),
// else exits 1. The trust for the server's CA comes from ORRIN_CA_FILE in the environment.

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "OrrinGameSDKExports.h"
#include "support/InitConfig.h"
#include "support/QuietListener.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Stops the clock when the initialisation reports its result.
class TimingListener final : public orrin::test::QuietListener {
 public:
  void OnInitResult(bool success) override {
    end_ = std::chrono::steady_clock::now();
    cpuEnd_ = CpuSeconds();
    success_ = success;
    called_ = true;
  }

  [[nodiscard]] bool Succeeded() const { return called_ && success_; }
  [[nodiscard]] std::chrono::steady_clock::time_point End() const { return end_; }
  [[nodiscard]] double CpuEnd() const { return cpuEnd_; }

 private:
  std::chrono::steady_clock::time_point end_{};
  double cpuEnd_ = 0;
  bool success_ = false;
  bool called_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  void* library = dlopen(ORRIN_SDK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "bench_startup_sdk: %s\n", dlerror());
    return 1;
  }
  OrrinSdkExports sdk;
  OrrinResolveSdkExports(sdk, [library](const char* name) { return dlsym(library, name); });
  if (sdk.CreateQVRGameSDK == nullptr) return 1;

  TimingListener listener;
  const auto config =
      std::make_unique<SdkInitConfig>(orrin::test::MakeInitConfig(listener, {.gameId = "bench-game",
                                                                             .packageName = "bench.package",
                                                                             .urlRoot = argv[1],
                                                                             .uiResourcePath = ORRIN_SKIN_FOLDER}));

  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  sdk.CreateQVRGameSDK(config.get());
  if (!listener.Succeeded()) {
    std::fprintf(stderr, "bench_startup_sdk: the initialisation did not succeed\n");
    return 1;
  }
  std::printf("startup-ms=%.3f cpu-ms=%.3f\n",
              std::chrono::duration<double, std::milli>(listener.End() - start).count(),
              (listener.CpuEnd() - cpuStart) * 1e3);
  std::fflush(stdout);
  std::_Exit(0);  // the library's threads belong to a game that ends here
}
