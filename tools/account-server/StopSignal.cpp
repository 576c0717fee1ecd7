#include "StopSignal.h"

namespace orrin::accountserver {

// The flag only ever goes from false to true.
void StopSignal::Raise() {
  {
    std::lock_guard lock(m_mutex);
    m_raised = true;
  }
  m_changed.notify_all();
}

bool StopSignal::Raised() const {
  std::lock_guard lock(m_mutex);
  return m_raised;
}

bool StopSignal::SleepFor(std::chrono::milliseconds delay) const {
  std::unique_lock lock(m_mutex);
  // wait_for with a predicate returns the predicate's value, true once raised, and ignores
  // spurious wakeups. It returns at once if the flag was already raised.
  return !m_changed.wait_for(lock, delay, [this] { return m_raised; });
}

}  // namespace orrin::accountserver
