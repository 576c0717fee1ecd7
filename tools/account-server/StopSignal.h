#pragma once

// A one-way flag raised when the server stops. Handlers that wait (slow answers, paced downloads)
// wait on it, so stopping the server never waits for their delays to run out.
// Thread-safe: any thread may raise, test or wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orrin::accountserver {

class StopSignal {
 public:
  void Raise();
  [[nodiscard]] bool Raised() const;
  // Waits for the delay; false when the signal was raised before it ran out.
  [[nodiscard]] bool SleepFor(std::chrono::milliseconds delay) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_raised = false;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
