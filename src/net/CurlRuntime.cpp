#include "net/CurlRuntime.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "base/CSdkLogger.h"

namespace orrin::net {

namespace {

class LibcurlRuntime final : public ICurlRuntime {
 public:
  int GlobalInit() override { return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL)); }
  void GlobalCleanup() override { curl_global_cleanup(); }
};

LibcurlRuntime g_libcurl;
std::atomic<ICurlRuntime*> g_runtime{&g_libcurl};

std::atomic<int> g_liveObjects{0};
std::mutex g_lifecycleMutex;  // serialises the start and the stop below
bool g_initRan = false;       // guarded by g_lifecycleMutex
int g_initResult = 0;         // guarded by g_lifecycleMutex

}  // namespace

bool CurlRuntime::Acquire() {
  std::lock_guard guard(g_lifecycleMutex);
  if (g_liveObjects.fetch_add(1) == 0) {
    g_initRan = true;
    g_initResult = g_runtime.load()->GlobalInit();
    if (g_initResult != 0) {
      SDK_LOG_ERROR("curl_global_init failed, error code: %d", g_initResult);
    }
  }
  return g_initRan && g_initResult == 0;
}

void CurlRuntime::Release() {
  std::lock_guard guard(g_lifecycleMutex);
  if (g_liveObjects.fetch_sub(1) != 1) {
    return;
  }
  if (g_initRan && g_initResult == 0) {
    g_runtime.load()->GlobalCleanup();
  }
  g_initRan = false;
  g_initResult = 0;
}

int CurlRuntime::LiveObjects() { return g_liveObjects.load(); }

ScopedCurlRuntime::ScopedCurlRuntime(ICurlRuntime& runtime) : previous_(g_runtime.exchange(&runtime)) {}

ScopedCurlRuntime::~ScopedCurlRuntime() { g_runtime.store(previous_); }

}  // namespace orrin::net
