#pragma once
// The one source of time for every timed behaviour of the library.
//
// Waits measured in seconds or minutes (heartbeat interval, countdown ticks, thread waits, window
// timers) and wall-clock dates (log file names, local time sent to the server, deletion deadlines)
// all come from the active clock. The real clock uses steady time; the virtual clock only moves
// when a test advances it, so a twelve-minute sequence runs in milliseconds and deterministically.

#include <chrono>
#include <functional>

#include "platform/Mutex.h"

namespace orrin::platform {

using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic time since an arbitrary start of this clock.
  [[nodiscard]] virtual Millis Now() const = 0;
  // Calendar time, for dates and time stamps.
  [[nodiscard]] virtual WallTime WallNow() const = 0;

  // Waits on `cv` (with `mutex`, which the caller holds) until `ready()` is true or Now() reaches
  // `deadline`. Returns ready() as last evaluated, with `mutex` held again. Whoever makes ready()
  // true must notify `cv` under the mutex.
  virtual bool WaitUntil(Mutex& mutex, CondVar& cv, Millis deadline, const std::function<bool()>& ready)
      ORRIN_REQUIRES(mutex) = 0;

  // Convenience: the same with a relative timeout.
  bool WaitFor(Mutex& mutex, CondVar& cv, Millis timeout, const std::function<bool()>& ready) ORRIN_REQUIRES(mutex) {
    return WaitUntil(mutex, cv, Now() + timeout, ready);
  }
};

// The clock every component uses. The real clock unless a test installed another one.
[[nodiscard]] Clock& ActiveClock();

// Installs `clock` as the active clock for the lifetime of this object (tests). Not nestable across
// threads: install it before starting the threads that use it and keep it until they have ended.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace orrin::platform
