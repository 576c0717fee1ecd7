#pragma once
// The state of a pending account deletion's countdown: the remaining time the countdown dialog
// shows, the thread that ticks it once a second, and the windows it notifies.
//
// The counters, the deadline and the window handles are atomics: the countdown thread writes them
// while the dialog's window thread reads them. The thread itself is started and stopped under the
// session's countdown lock.

#include <atomic>
#include <cstdint>
#include <memory>

#include "OrrinGameSDK.h"
#include "platform/ManualResetEvent.h"
#include "platform/WorkerThread.h"

namespace orrin::session {

struct DeleteCountdown {
  std::atomic<int64_t> hours{0};    // may exceed 24
  std::atomic<int64_t> minutes{0};  // 0 to 59
  std::atomic<int64_t> seconds{0};  // 0 to 59
  std::atomic<int64_t> deadline{0};  // seconds since 1970 (UTC) when the deletion takes effect
  std::atomic<int32_t> tickCount{0};  // seconds since the display was last set from the clock
  std::atomic<HWND> dialogWnd{nullptr};      // the countdown dialog, stored when it initialises
  std::atomic<HWND> backgroundWnd{nullptr};  // the flow's background window, stored likewise
  platform::ManualResetEvent stopEvent;      // signalled to end the thread
  std::unique_ptr<platform::WorkerThread> thread;  // guarded by the session's countdown lock
  std::atomic<bool> running{false};                // a countdown thread exists and has not ended
};

// The thread body: counts down to `deadline`, logs the user out when it is reached.
void DeleteAccountTimerProc(DeleteCountdown& countdown);

}  // namespace orrin::session
