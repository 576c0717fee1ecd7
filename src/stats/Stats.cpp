#include "stats/Stats.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/CSdkLogger.h"
#include "net/TlsTrust.h"
#include "platform/LinuxConnectivity.h"
#include "platform/WorkerThread.h"
#include "stats/NeverDestroyed.h"
#include "stats/StatsFetch.h"

namespace orrin::stats::StatsUtils {

namespace {

// Counts a send thread from before it starts until it ends, whatever path it ends on.
template <typename InFlight>
class RunningSend {
 public:
  explicit RunningSend(std::shared_ptr<InFlight> inFlight) : inFlight_(std::move(inFlight)) {
    std::lock_guard guard(inFlight_->mutex);
    ++inFlight_->running;
  }
  ~RunningSend() {
    std::lock_guard guard(inFlight_->mutex);
    if (--inFlight_->running == 0) {
      inFlight_->idle.notify_all();
    }
  }
  RunningSend(const RunningSend&) = delete;
  RunningSend& operator=(const RunningSend&) = delete;

 private:
  std::shared_ptr<InFlight> inFlight_;
};

// Report threads may still be inside a TLS exchange when the process exits, while the exit
// handlers of the TLS library free its state. This handler, registered after that library has
// started (so it runs before its clean-up), gives the reports in flight a moment to finish.
void DrainReportsAtExit() { (void)Stats::Instance().WaitIdle(std::chrono::seconds{2}); }

void RegisterExitDrainOnce() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&DrainReportsAtExit); });
}

}  // namespace

Stats& Stats::Instance() {
  static NeverDestroyed<Stats> instance(std::make_shared<platform::LinuxConnectivity>());
  return instance.Get();
}

Stats::Stats(std::shared_ptr<const platform::IConnectivity> connectivity) : connectivity_(std::move(connectivity)) {}

void Stats::Send(const std::wstring& url) {
  std::string wireUrl = ToWireUrl(url);
  if (wireUrl.empty()) {
    return;
  }
  std::shared_ptr<const platform::IConnectivity> connectivity;
  {
    std::lock_guard guard(mutex_);
    connectivity = connectivity_;
  }
  // Read on the caller's thread: the thread then depends on nothing but its own copies.
  std::string extraCaFile = net::ExtraCaFile();
  RegisterExitDrainOnce();
  auto running = std::make_shared<RunningSend<InFlight>>(inFlight_);
  const bool started = platform::StartDetachedThread(
      [running, wireUrl = std::move(wireUrl), extraCaFile = std::move(extraCaFile),
       connectivity = std::move(connectivity)]() mutable {
        RunSend(wireUrl, extraCaFile, connectivity.get());
        connectivity.reset();
        // The TLS library's per-thread state is freed now, while the sender still counts as busy;
        // left to the thread's end, that clean-up could meet the library's exit handlers.
        OPENSSL_thread_stop();
        running.reset();  // last: the sender may be considered idle from here on
      });
  if (!started) {
    SDK_LOG_WARN("Statistics: cannot start a thread, the report is dropped");
  }
}

void Stats::RunSend(const std::string& wireUrl, const std::string& extraCaFile,
                    const platform::IConnectivity* connectivity) {
  try {
    if (connectivity == nullptr || !connectivity->IsConnected()) {
      return;  // no network: the report is dropped
    }
    (void)FetchUrl(wireUrl, extraCaFile);  // the outcome is of no use to anyone
  } catch (...) {
    // Nothing may leave a detached thread; a report that fails is simply lost.
  }
}

void Stats::SetConnectivity(std::shared_ptr<const platform::IConnectivity> connectivity) {
  std::lock_guard guard(mutex_);
  connectivity_ = std::move(connectivity);
}

bool Stats::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(inFlight_->mutex);
  return inFlight_->idle.wait_for(lock, timeout, [this] { return inFlight_->running == 0; });
}

}  // namespace orrin::stats::StatsUtils
