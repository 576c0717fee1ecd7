/*
 * One flag under mutex_: Set raises it and wakes every waiter, Reset lowers it, and each Wait
 * rechecks it under the lock before returning.
 */
#include "platform/ManualResetEvent.h"

namespace orrin::platform {

void ManualResetEvent::Set() {
  MutexLock guard(mutex_);
  set_ = true;
  cv_.NotifyAll();
}

void ManualResetEvent::Reset() {
  MutexLock guard(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  MutexLock guard(mutex_);
  return set_;
}

bool ManualResetEvent::Wait(Millis timeout) {
  MutexLock lock(mutex_);
  if (set_) {
    return true;
  }
  // The timeout is measured by the active clock, which a ScopedClock may replace.
  return ActiveClock().WaitFor(mutex_, cv_, timeout, [this]() ORRIN_REQUIRES(mutex_) { return set_; });
}

void ManualResetEvent::Wait() {
  MutexLock lock(mutex_);
  cv_.Wait(mutex_, [this]() ORRIN_REQUIRES(mutex_) { return set_; });
}

}  // namespace orrin::platform
