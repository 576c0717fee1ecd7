#pragma once
// The statistics sender: report addresses wait in a bounded queue and one sender thread sends
// them, each with one GET, many at a time (ReportTransfers.h): as HTTP/2 streams over one
// connection where the statistics server offers HTTP/2, else over a pool of kept-alive HTTP/1.1
// connections. The reports start in the order they were queued, but as their GETs are under way
// together the server may see them in another order. Nothing is retried or reported back; a
// machine without a network connection drops each report before its GET starts.
//
// Cost to the caller: Send converts the address, appends it to the queue and returns; it never
// waits for the network and never starts a thread per report, and while reports keep coming it
// does not even wake the sender, which looks at the queue by itself every few milliseconds. At most
// one sender thread runs; it starts with the first report and ends after kSenderIdleTime without
// any. When kQueueCapacity reports already wait or are under way, the new report is dropped (the
// newest go, the ones taken keep their place and are all sent) and counted; once the queue has
// emptied again the sender logs the count of that overflow in one line. Memory and threads are
// thus bounded whatever the rate.
//
// At process exit the queued reports get up to kExitDrain to go out; then the sender stops, the
// GETs still under way are aborted, and the thread ends before the TLS library's exit handlers run.
//
// Threading: every member may be called from any thread. The queue and its counters are guarded
// by one mutex shared with the sender thread, which holds nothing else of the object, so the object
// may go while the thread is still ending.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/IConnectivity.h"
#include "platform/Mutex.h"

namespace orrin::stats::StatsUtils {

// Reports that may wait to be sent or be under way.
inline constexpr size_t kQueueCapacity = 1024;
// How long the sender thread waits for another report before it ends.
inline constexpr std::chrono::seconds kSenderIdleTime{30};
// How long the reports queued at process exit may take to go out.
inline constexpr std::chrono::seconds kExitDrain{2};

class Stats {
 public:
  // The process-wide sender with the system's connectivity test. Created on first use, never
  // destroyed.
  static Stats& Instance();

  explicit Stats(std::shared_ptr<const platform::IConnectivity> connectivity, size_t capacity = kQueueCapacity);
  // Stops the sender: queued reports are dropped, the GETs under way are aborted; waits a moment
  // for the thread to end.
  ~Stats();
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;

  // Queues `url` for the sender and returns at once. An empty address sends nothing; a full queue
  // drops the report and counts it.
  void Send(const std::wstring& url);

  // Replaces the connectivity test for the reports queued from now on.
  void SetConnectivity(std::shared_ptr<const platform::IConnectivity> connectivity);

  // Waits, in real time and at most `timeout`, until no report is queued or under way.
  [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const;

  // Sends what is queued within `timeout`, then stops the sender and waits a moment for its thread
  // to end. Reports sent later are dropped. Returns whether everything queued went out.
  bool Shutdown(std::chrono::milliseconds timeout);

  // Reports dropped so far because kQueueCapacity reports waited or were under way.
  [[nodiscard]] uint64_t Dropped() const;
  // Sender threads alive now (0 or 1).
  [[nodiscard]] int SenderThreads() const;

 private:
  struct Queue;

  static void RunSender(const std::shared_ptr<Queue>& queue);
  void StopSender(std::chrono::milliseconds wait);

  mutable platform::Mutex mutex_;
  std::shared_ptr<const platform::IConnectivity> connectivity_ ORRIN_GUARDED_BY(mutex_);
  const std::shared_ptr<Queue> queue_;
};

}  // namespace orrin::stats::StatsUtils
