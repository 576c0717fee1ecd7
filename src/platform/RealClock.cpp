#include "platform/RealClock.h"

#include <atomic>

namespace orrin::platform {

namespace {

std::atomic<Clock*> g_activeClock{nullptr};

}  // namespace

RealClock& RealClock::Instance() {
  // Never destroyed: the library's unload hook still logs (and reads the time) after static
  // destructors have run at process exit.
  static RealClock* clock = new RealClock();
  return *clock;
}

Millis RealClock::Now() const {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

WallTime RealClock::WallNow() const { return std::chrono::system_clock::now(); }

bool RealClock::WaitUntil(Mutex& mutex, CondVar& cv, Millis deadline, const std::function<bool()>& ready) {
  // Converting a far deadline (such as Millis::max()) to the steady clock's nanoseconds would
  // overflow; waiting a century is waiting for ever.
  constexpr Millis kForever = std::chrono::hours{24 * 365 * 100};
  const Millis now = Now();
  const Millis capped = deadline - now > kForever ? now + kForever : deadline;
  const std::chrono::steady_clock::time_point until{capped};
  return cv.WaitUntil(mutex, until, ready);
}

Clock& ActiveClock() {
  Clock* clock = g_activeClock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : RealClock::Instance();
}

ScopedClock::ScopedClock(Clock& clock) : previous_(g_activeClock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { g_activeClock.store(previous_, std::memory_order_release); }

}  // namespace orrin::platform
