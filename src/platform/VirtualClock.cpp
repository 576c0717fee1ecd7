#include "platform/VirtualClock.h"

namespace orrin::platform {

VirtualClock::VirtualClock(WallTime wallStart) : wallStart_(wallStart) {}

Millis VirtualClock::Now() const { return Millis{nowMs_.load(std::memory_order_acquire)}; }

WallTime VirtualClock::WallNow() const { return wallStart_ + std::chrono::duration_cast<WallTime::duration>(Now()); }

// The waiter's own mutex is released while it registers and unregisters, so Advance() (which holds
// waitersMutex_ and then takes each waiter's mutex) can never deadlock against a waiter. No wake-up
// is lost: Advance() publishes the new time before it takes the waiter's mutex to notify, and the
// waiter re-checks the time under that mutex before it sleeps.
bool VirtualClock::WaitUntil(Mutex& mutex, CondVar& cv, Millis deadline, const std::function<bool()>& ready) {
  mutex.Unlock();
  const auto it = Register(&mutex, &cv);
  mutex.Lock();
  for (;;) {
    const uint64_t epoch = epoch_.load(std::memory_order_acquire);
    if (ready() || Now() >= deadline) {
      break;
    }
    it->seenEpoch.store(epoch, std::memory_order_release);
    cv.Wait(mutex);
  }
  const bool result = ready();
  mutex.Unlock();
  Unregister(it);
  mutex.Lock();
  return result;
}

void VirtualClock::Advance(Millis step) {
  MutexLock lock(waitersMutex_);
  nowMs_.fetch_add(step.count(), std::memory_order_acq_rel);
  const uint64_t epoch = epoch_.fetch_add(1, std::memory_order_acq_rel) + 1;
  for (Waiter& waiter : waiters_) {
    MutexLock waiterGuard(*waiter.mutex);
    waiter.cv->NotifyAll();
  }
  // Each waiter either records the new epoch before it sleeps again or unregisters. Their
  // acknowledgements are not signalled, so poll briefly in real time.
  const auto allCaughtUp = [&]() ORRIN_REQUIRES(waitersMutex_) {
    for (const Waiter& waiter : waiters_) {
      if (waiter.seenEpoch.load(std::memory_order_acquire) < epoch) {
        return false;
      }
    }
    return true;
  };
  while (!allCaughtUp()) {
    waitersChanged_.WaitFor(waitersMutex_, std::chrono::milliseconds{1});
  }
}

size_t VirtualClock::WaiterCount() const {
  MutexLock guard(waitersMutex_);
  return waiters_.size();
}

bool VirtualClock::WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout) const {
  MutexLock lock(waitersMutex_);
  return waitersChanged_.WaitFor(waitersMutex_, realTimeout,
                                 [&]() ORRIN_REQUIRES(waitersMutex_) { return waiters_.size() >= count; });
}

std::list<VirtualClock::Waiter>::iterator VirtualClock::Register(Mutex* mutex, CondVar* cv) {
  MutexLock guard(waitersMutex_);
  auto it = waiters_.emplace(waiters_.end(), mutex, cv, epoch_.load(std::memory_order_acquire));
  waitersChanged_.NotifyAll();
  return it;
}

void VirtualClock::Unregister(std::list<Waiter>::iterator it) {
  MutexLock guard(waitersMutex_);
  waiters_.erase(it);
  waitersChanged_.NotifyAll();
}

}  // namespace orrin::platform
