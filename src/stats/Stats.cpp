#include "stats/Stats.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

#include "base/CSdkLogger.h"
#include "net/TlsTrust.h"
#include "platform/LinuxConnectivity.h"
#include "platform/WorkerThread.h"
#include "platform/CachedConnectivity.h"
#include "platform/Mutex.h"
#include "platform/RealClock.h"
#include "stats/NeverDestroyed.h"
#include "stats/ReportTransfers.h"
#include "stats/StatsFetch.h"

namespace orrin::stats::StatsUtils {

namespace {

// How long a stopping sender is waited for once it has been told to stop.
constexpr std::chrono::seconds kSenderEndWait{1};
// For this long after its last report the idle sender naps for kNapInterval at a time and looks
// at the queue by itself; after that it sleeps until a report wakes it. While GETs are under way it
// looks at the queue at least every kNapInterval too.
constexpr std::chrono::seconds kNapPeriod{1};
constexpr std::chrono::milliseconds kNapInterval{10};

struct QueuedReport {
  std::string wireUrl;
  std::string extraCaFile;  // read on the caller's thread, like the rest of the report
  std::shared_ptr<const platform::IConnectivity> connectivity;
};

// Report threads may still be inside a TLS exchange when the process exits, while the exit
// handlers of the TLS library free its state. This handler, registered after that library has
// started (so it runs before its clean-up), lets the queued reports go out and ends the sender.
void DrainReportsAtExit() { (void)Stats::Instance().Shutdown(kExitDrain); }

void RegisterExitDrainOnce() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&DrainReportsAtExit); });
}

}  // namespace

// Shared between the sender object and its thread.
struct Stats::Queue {
  explicit Queue(size_t limit) : capacity(limit) {}

  const size_t capacity;
  std::atomic<bool> stopping{false};  // read by the sender between its waits
  platform::Mutex mutex;
  platform::CondVar wake;                                    // a report was queued, or the sender must stop
  platform::CondVar changed;                                 // the sender went idle or ended
  std::deque<QueuedReport> reports ORRIN_GUARDED_BY(mutex);  // at most capacity
  size_t inFlight ORRIN_GUARDED_BY(mutex) = 0;               // reports taken off the queue, not yet ended
  bool accepting ORRIN_GUARDED_BY(mutex) = false;            // a sender thread will take queued reports
  bool senderWaiting ORRIN_GUARDED_BY(mutex) = false;        // the sender sleeps on `wake` until woken
  bool napping ORRIN_GUARDED_BY(mutex) = false;              // the sender naps and wakes by itself
  int threads ORRIN_GUARDED_BY(mutex) = 0;                   // sender threads not yet ended
  uint64_t dropped ORRIN_GUARDED_BY(mutex) = 0;
  uint64_t droppedUnlogged ORRIN_GUARDED_BY(mutex) = 0;
};

Stats& Stats::Instance() {
  // The sender outlives any clock a test installs: its connectivity cache keeps real time.
  static NeverDestroyed<Stats> instance(std::make_shared<platform::CachedConnectivity>(
      std::make_shared<platform::LinuxConnectivity>(), platform::RealClock::Instance()));
  return instance.Get();
}

Stats::Stats(std::shared_ptr<const platform::IConnectivity> connectivity, size_t capacity)
    : connectivity_(std::move(connectivity)), queue_(std::make_shared<Queue>(capacity)) {}

Stats::~Stats() { StopSender(kSenderEndWait); }

void Stats::Send(const std::wstring& url) {
  std::string wireUrl = ToWireUrl(url);
  if (wireUrl.empty()) {
    return;
  }
  std::shared_ptr<const platform::IConnectivity> connectivity;
  {
    platform::MutexLock guard(mutex_);
    connectivity = connectivity_;
  }
  // Read on the caller's thread: the sender depends on nothing but the queued copies.
  std::string extraCaFile = net::ExtraCaFile();
  RegisterExitDrainOnce();

  Queue& queue = *queue_;
  bool startSender = false;
  bool wakeSender = false;
  {
    platform::MutexLock guard(queue.mutex);
    if (queue.stopping.load()) {
      return;  // the process is ending: nothing is sent any more
    }
    if (queue.reports.size() + queue.inFlight >= queue.capacity) {
      ++queue.dropped;
      ++queue.droppedUnlogged;
      return;
    }
    queue.reports.push_back({std::move(wireUrl), std::move(extraCaFile), std::move(connectivity)});
    if (!queue.accepting) {
      queue.accepting = true;
      ++queue.threads;
      startSender = true;
    }
    wakeSender = queue.senderWaiting || (queue.napping && queue.reports.size() == queue.capacity / 4);
  }
  if (wakeSender) {
    queue.wake.NotifyOne();
  }
  if (!startSender) {
    return;
  }
  if (!platform::StartDetachedThread([queue = queue_] { RunSender(queue); })) {
    size_t lost = 0;
    {
      platform::MutexLock guard(queue.mutex);
      queue.accepting = false;
      --queue.threads;
      lost = queue.reports.size();
      queue.reports.clear();
    }
    queue.changed.NotifyAll();
    SDK_LOG_WARN("Statistics: cannot start the sender thread, %zu reports are dropped", lost);
  }
}

namespace {

// Starts the GET of `report` unless the machine has no network connection, in which case the
// report is dropped. The outcome of a GET is of no use to anyone, and nothing may leave the sender.
void StartReport(ReportTransfers& transfers, const QueuedReport& report) {
  try {
    if (report.connectivity != nullptr && report.connectivity->IsConnected()) {
      (void)transfers.Start(report.wireUrl, report.extraCaFile);
    }
  } catch (...) {
    // A report that cannot start is simply lost.
  }
}

}  // namespace

void Stats::RunSender(const std::shared_ptr<Queue>& shared) {
  Queue& queue = *shared;
  // An overflow is over once the queue has emptied: its count goes to the log in one line.
  const auto logOverflowOnceEmptied = [&queue]() ORRIN_REQUIRES(queue.mutex) {
    if (!queue.reports.empty() || queue.droppedUnlogged == 0) {
      return;
    }
    const uint64_t dropped = std::exchange(queue.droppedUnlogged, 0);
    queue.mutex.Unlock();
    SDK_LOG_WARN("Statistics: %llu reports were dropped, the queue of %zu was full",
                 static_cast<unsigned long long>(dropped), queue.capacity);
    queue.mutex.Lock();
  };
  {
    ReportTransfers transfers;
    auto lastReport = std::chrono::steady_clock::now();
    platform::MutexLock lock(queue.mutex);
    while (!queue.stopping.load()) {
      // The queued reports start in their order, as many as may be under way at once.
      while (!queue.reports.empty() && transfers.CanStart(queue.reports.front().extraCaFile) &&
             !queue.stopping.load()) {
        QueuedReport report = std::move(queue.reports.front());
        queue.reports.pop_front();
        ++queue.inFlight;  // still counts against the capacity
        lock.Unlock();
        lastReport = std::chrono::steady_clock::now();
        StartReport(transfers, report);
        report = {};
        lock.Lock();
        queue.inFlight = transfers.InFlight();
      }
      logOverflowOnceEmptied();
      if (transfers.InFlight() > 0) {
        // The sender looks at the queue again after at most kNapInterval, or as soon as a GET ends.
        lock.Unlock();
        (void)transfers.Run(kNapInterval);
        lock.Lock();
        queue.inFlight = transfers.InFlight();
        continue;
      }
      if (!queue.reports.empty()) {
        continue;  // a report that could not start a moment ago can now
      }
      queue.changed.NotifyAll();
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport < kNapPeriod) {
        // Reports came lately: the sender naps and wakes itself, so a steady stream of reports
        // never pays for waking it. Only a queue filling up wakes it early.
        queue.napping = true;
        (void)queue.wake.WaitFor(queue.mutex, kNapInterval, [&queue] { return queue.stopping.load(); });
        queue.napping = false;
        continue;
      }
      queue.senderWaiting = true;
      const bool woken = queue.wake.WaitFor(queue.mutex, kSenderIdleTime, [&queue]() ORRIN_REQUIRES(queue.mutex) {
        return !queue.reports.empty() || queue.stopping.load();
      });
      queue.senderWaiting = false;
      if (!woken) {
        break;  // idle for long: the thread ends, the next report starts another
      }
    }
    // Stopping: the GETs still under way are aborted with the transfers' end.
    queue.inFlight = 0;
    // From here on a new report starts a new sender.
    queue.accepting = false;
    lock.Unlock();
  }
  // The transfers and their connections are gone. The TLS library's per-thread state is freed now,
  // while the thread still counts as alive; left to the thread's end, that clean-up could meet the
  // library's exit handlers.
  OPENSSL_thread_stop();
  {
    platform::MutexLock guard(queue.mutex);
    --queue.threads;
  }
  queue.changed.NotifyAll();
}

void Stats::SetConnectivity(std::shared_ptr<const platform::IConnectivity> connectivity) {
  platform::MutexLock guard(mutex_);
  connectivity_ = std::move(connectivity);
}

bool Stats::WaitIdle(std::chrono::milliseconds timeout) const {
  Queue& queue = *queue_;
  platform::MutexLock lock(queue.mutex);
  return queue.changed.WaitFor(queue.mutex, timeout, [&queue]() ORRIN_REQUIRES(queue.mutex) {
    return (queue.reports.empty() && queue.inFlight == 0) || queue.threads == 0;
  }) && queue.reports.empty();
}

bool Stats::Shutdown(std::chrono::milliseconds timeout) {
  const bool drained = WaitIdle(timeout);
  StopSender(kSenderEndWait);
  return drained;
}

void Stats::StopSender(std::chrono::milliseconds wait) {
  Queue& queue = *queue_;
  {
    platform::MutexLock guard(queue.mutex);
    queue.stopping.store(true);
    queue.reports.clear();
  }
  queue.wake.NotifyAll();
  platform::MutexLock lock(queue.mutex);
  (void)queue.changed.WaitFor(queue.mutex, wait, [&queue]() ORRIN_REQUIRES(queue.mutex) { return queue.threads == 0; });
}

uint64_t Stats::Dropped() const {
  platform::MutexLock guard(queue_->mutex);
  return queue_->dropped;
}

int Stats::SenderThreads() const {
  platform::MutexLock guard(queue_->mutex);
  return queue_->threads;
}

}  // namespace orrin::stats::StatsUtils
