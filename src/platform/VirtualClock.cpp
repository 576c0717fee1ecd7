#include "platform/VirtualClock.h"

namespace orrin::platform {

VirtualClock::VirtualClock(WallTime wallStart) : wallStart_(wallStart) {}

Millis VirtualClock::Now() const { return Millis{nowMs_.load(std::memory_order_acquire)}; }

WallTime VirtualClock::WallNow() const {
  return wallStart_ + std::chrono::duration_cast<WallTime::duration>(Now());
}

// The waiter's own mutex is released while it registers and unregisters, so Advance() (which holds
// waitersMutex_ and then takes each waiter's mutex) can never deadlock against a waiter. No wake-up
// is lost: Advance() publishes the new time before it takes the waiter's mutex to notify, and the
// waiter re-checks the time under that mutex before it sleeps.
bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis deadline,
                             const std::function<bool()>& ready) {
  lock.unlock();
  const auto it = Register(lock.mutex(), &cv);
  lock.lock();
  for (;;) {
    const uint64_t epoch = epoch_.load(std::memory_order_acquire);
    if (ready() || Now() >= deadline) {
      break;
    }
    it->seenEpoch.store(epoch, std::memory_order_release);
    cv.wait(lock);
  }
  const bool result = ready();
  lock.unlock();
  Unregister(it);
  lock.lock();
  return result;
}

void VirtualClock::Advance(Millis step) {
  std::unique_lock lock(waitersMutex_);
  nowMs_.fetch_add(step.count(), std::memory_order_acq_rel);
  const uint64_t epoch = epoch_.fetch_add(1, std::memory_order_acq_rel) + 1;
  for (Waiter& waiter : waiters_) {
    std::lock_guard waiterGuard(*waiter.mutex);
    waiter.cv->notify_all();
  }
  // Each waiter either records the new epoch before it sleeps again or unregisters. Their
  // acknowledgements are not signalled, so poll briefly in real time.
  const auto allCaughtUp = [&] {
    for (const Waiter& waiter : waiters_) {
      if (waiter.seenEpoch.load(std::memory_order_acquire) < epoch) {
        return false;
      }
    }
    return true;
  };
  while (!allCaughtUp()) {
    waitersChanged_.wait_for(lock, std::chrono::milliseconds{1});
  }
}

size_t VirtualClock::WaiterCount() const {
  std::lock_guard guard(waitersMutex_);
  return waiters_.size();
}

bool VirtualClock::WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout) const {
  std::unique_lock lock(waitersMutex_);
  return waitersChanged_.wait_for(lock, realTimeout, [&] { return waiters_.size() >= count; });
}

std::list<VirtualClock::Waiter>::iterator VirtualClock::Register(std::mutex* mutex, std::condition_variable* cv) {
  std::lock_guard guard(waitersMutex_);
  auto it = waiters_.emplace(waiters_.end(), mutex, cv, epoch_.load(std::memory_order_acquire));
  waitersChanged_.notify_all();
  return it;
}

void VirtualClock::Unregister(std::list<Waiter>::iterator it) {
  std::lock_guard guard(waitersMutex_);
  waiters_.erase(it);
  waitersChanged_.notify_all();
}

}  // namespace orrin::platform
