#include "SinkGate.h"

#include <chrono>

namespace orrin::accountserver {
namespace {

// How often a waiting request looks at the stop signal, which has no way to wake this gate.
constexpr std::chrono::milliseconds kStopPollInterval{20};

}  // namespace

void SinkGate::Hold() {
  std::lock_guard lock(m_mutex);
  m_held = true;
}

void SinkGate::Open() {
  {
    std::lock_guard lock(m_mutex);
    m_held = false;
  }
  m_opened.notify_all();
}

void SinkGate::WaitOpen(const StopSignal& stop) const {
  std::unique_lock lock(m_mutex);
  while (m_held && !stop.Raised()) {
    m_opened.wait_for(lock, kStopPollInterval);
  }
}

}  // namespace orrin::accountserver
