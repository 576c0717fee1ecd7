#pragma once
// The statistics sender: each report address is fetched by one GET on a short-lived thread of its
// own. Nothing is queued, retried or reported back; a machine without a network connection drops
// the report before any fetch starts.
//
// Threading: every member may be called from any thread. A send thread owns copies of everything it
// uses (its address, the CA file, the connectivity service and the in-flight count), so it never
// touches anything that may be gone, even after the Stats object or the caller's strings are.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/IConnectivity.h"

namespace orrin::stats::StatsUtils {

class Stats {
 public:
  // The process-wide sender with the system's connectivity test. Created on first use, never
  // destroyed.
  static Stats& Instance();

  explicit Stats(std::shared_ptr<const platform::IConnectivity> connectivity);
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;

  // Starts a thread that fetches `url` and returns at once. An empty address sends nothing, and so
  // does a thread that cannot be started.
  void Send(const std::wstring& url);

  // Replaces the connectivity test for the sends started from now on.
  void SetConnectivity(std::shared_ptr<const platform::IConnectivity> connectivity);

  // Waits, in real time and at most `timeout`, until no send thread of this sender is running.
  [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const;

 private:
  // Shared between the sender and its threads.
  struct InFlight {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;  // guarded by mutex
  };

  static void RunSend(const std::string& wireUrl, const std::string& extraCaFile,
                      const platform::IConnectivity* connectivity);

  mutable std::mutex mutex_;
  std::shared_ptr<const platform::IConnectivity> connectivity_;  // guarded by mutex_
  const std::shared_ptr<InFlight> inFlight_ = std::make_shared<InFlight>();
};

}  // namespace orrin::stats::StatsUtils
