#include "net/CurlRuntime.h"

#include <curl/curl.h>

#include <atomic>
#include <utility>
#include <vector>

#include "base/CSdkLogger.h"
#include "platform/Mutex.h"

namespace orrin::net {

namespace {

class LibcurlRuntime final : public ICurlRuntime {
 public:
  int GlobalInit() override { return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL)); }
  void GlobalCleanup() override { curl_global_cleanup(); }
};

LibcurlRuntime g_libcurl;
std::atomic<ICurlRuntime*> g_runtime{&g_libcurl};

// Idle handles kept at most: enough for the page flows and the heartbeat of one game.
constexpr size_t kMaxIdleHandles = 4;

std::atomic<int> g_liveObjects{0};
platform::Mutex g_lifecycleMutex;  // serialises the start and the stop below
bool g_initRan ORRIN_GUARDED_BY(g_lifecycleMutex) = false;
int g_initResult ORRIN_GUARDED_BY(g_lifecycleMutex) = 0;

// Never destroyed: handles still kept when the process exits are left to the system rather than
// cleaned up after the TLS library's own exit handlers have run.
std::vector<CurlRuntime::IdleHandle>& IdleList() ORRIN_REQUIRES(g_lifecycleMutex) {
  static auto* list = new std::vector<CurlRuntime::IdleHandle>();
  return *list;
}

}  // namespace

bool CurlRuntime::Acquire() {
  platform::MutexLock guard(g_lifecycleMutex);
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
  platform::MutexLock guard(g_lifecycleMutex);
  if (g_liveObjects.fetch_sub(1) != 1) {
    return;
  }
  IdleList().clear();  // the handles go before the library they belong to
  if (g_initRan && g_initResult == 0) {
    g_runtime.load()->GlobalCleanup();
  }
  g_initRan = false;
  g_initResult = 0;
}

int CurlRuntime::LiveObjects() { return g_liveObjects.load(); }

CurlRuntime::IdleHandle CurlRuntime::TakeIdleHandle() {
  platform::MutexLock guard(g_lifecycleMutex);
  std::vector<IdleHandle>& list = IdleList();
  if (list.empty()) {
    return {};
  }
  IdleHandle idle = std::move(list.back());
  list.pop_back();
  return idle;
}

void CurlRuntime::KeepIdleHandle(IdleHandle idle) {
  if (!idle.handle) {
    return;
  }
  curl_easy_reset(idle.handle.get());  // options back to their defaults; connections stay open
  platform::MutexLock guard(g_lifecycleMutex);
  if (IdleList().size() < kMaxIdleHandles && g_initRan && g_initResult == 0) {
    IdleList().push_back(std::move(idle));
    return;
  }
  idle.handle.reset();
}

void CurlRuntime::CloseIdleHandles() {
  std::vector<IdleHandle> closing;
  {
    platform::MutexLock guard(g_lifecycleMutex);
    closing.swap(IdleList());
  }
  // libcurl is still started here: the caller's transport, or another, keeps it so.
}

int CurlRuntime::IdleHandles() {
  platform::MutexLock guard(g_lifecycleMutex);
  return static_cast<int>(IdleList().size());
}

ScopedCurlRuntime::ScopedCurlRuntime(ICurlRuntime& runtime) : previous_(g_runtime.exchange(&runtime)) {}

ScopedCurlRuntime::~ScopedCurlRuntime() { g_runtime.store(previous_); }

}  // namespace orrin::net
