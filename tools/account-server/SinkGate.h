#pragma once

// A gate in front of the statistics sink: while a test holds it, every request to the sink waits
// before it is answered, as a slow statistics server would. Opening the gate, or the server
// stopping, lets the waiting requests through. Thread-safe.

#include "StopSignal.h"

#include <condition_variable>
#include <mutex>

namespace orrin::accountserver {

class SinkGate {
 public:
  void Hold();
  void Open();
  // Returns once the gate is open or the stop signal is raised.
  void WaitOpen(const StopSignal& stop) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_opened;
  bool m_held = false;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
