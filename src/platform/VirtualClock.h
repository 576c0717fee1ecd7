#pragma once
// A clock that stands still until Advance() moves it.
//
// Every thread waiting through this clock is registered with its deadline; Advance() moves the
// time and wakes every waiter, and each waiter whose deadline has passed returns. Tests use
// WaitForWaiters() to know that the threads under test have reached their wait before advancing,
// which makes timed sequences deterministic.

#include <atomic>
#include <list>

#include "platform/Clock.h"

namespace orrin::platform {

class VirtualClock final : public Clock {
 public:
  // `wallStart` is the calendar time at virtual time zero.
  explicit VirtualClock(WallTime wallStart = WallTime{std::chrono::seconds{1718000000}});

  [[nodiscard]] Millis Now() const override;
  [[nodiscard]] WallTime WallNow() const override;
  bool WaitUntil(Mutex& mutex, CondVar& cv, Millis deadline, const std::function<bool()>& ready)
      ORRIN_REQUIRES(mutex) override;

  // Moves the time forward and wakes every waiter. Returns once every waiter has seen the new
  // time: those whose deadline has passed have left their wait, the others wait again.
  void Advance(Millis step);
  // Number of threads currently waiting through this clock.
  [[nodiscard]] size_t WaiterCount() const ORRIN_EXCLUDES(waitersMutex_);
  // Blocks for at most `realTimeout` of real time until at least `count` threads wait through this
  // clock. Returns whether they did.
  [[nodiscard]] bool WaitForWaiters(size_t count,
                                    std::chrono::milliseconds realTimeout = std::chrono::seconds{10}) const;

 private:
  struct Waiter {
    Mutex* mutex;
    CondVar* cv;
    std::atomic<uint64_t> seenEpoch;  // the last time change this waiter has checked against
  };

  std::list<Waiter>::iterator Register(Mutex* mutex, CondVar* cv) ORRIN_EXCLUDES(waitersMutex_);
  void Unregister(std::list<Waiter>::iterator it) ORRIN_EXCLUDES(waitersMutex_);

  const WallTime wallStart_;
  std::atomic<int64_t> nowMs_{0};
  std::atomic<uint64_t> epoch_{0};  // counts the time changes
  mutable Mutex waitersMutex_;      // never taken while a waiter holds its own mutex
  mutable CondVar waitersChanged_;
  std::list<Waiter> waiters_ ORRIN_GUARDED_BY(waitersMutex_);
};

}  // namespace orrin::platform
