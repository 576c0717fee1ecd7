#include "platform/ManualResetEvent.h"

namespace orrin::platform {

void ManualResetEvent::Set() {
  std::lock_guard guard(mutex_);
  set_ = true;
  cv_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard guard(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard guard(mutex_);
  return set_;
}

bool ManualResetEvent::Wait(Millis timeout) {
  std::unique_lock lock(mutex_);
  if (set_) {
    return true;
  }
  return ActiveClock().WaitFor(lock, cv_, timeout, [this] { return set_; });
}

void ManualResetEvent::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return set_; });
}

}  // namespace orrin::platform
