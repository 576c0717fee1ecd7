#pragma once
// An event that stays signalled until it is reset, like a Win32 manual-reset event.
// Any thread may set, reset or wait; timed waits run on the active clock.

#include "platform/Clock.h"
#include "platform/Mutex.h"

namespace orrin::platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  [[nodiscard]] bool IsSet() const;
  // Returns true when the event is set, false when `timeout` passed on the active clock first.
  bool Wait(Millis timeout);
  // Waits without a time limit.
  void Wait();

 private:
  mutable Mutex mutex_;
  CondVar cv_;
  bool set_ ORRIN_GUARDED_BY(mutex_);
};

}  // namespace orrin::platform
