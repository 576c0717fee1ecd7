#pragma once
// The state of a pending account deletion's countdown: the remaining time the countdown dialog
// shows and the thread that ticks it once a second.
//
// The counters and the deadline are atomics: the countdown thread writes them while the dialog's
// window thread reads them. The thread itself is started and stopped by the session under its
// countdown lock; each countdown has a stop event of its own, so a stop that comes after a
// countdown has ended cannot end the next one.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ManualResetEvent.h"

namespace orrin::session {

// What the countdown tells the windows above the session: a second went by, or the deletion has
// completed (the user is logged out by then). Called on the countdown thread.
enum class CountdownNotice { Tick, Completed };
using CountdownListener = void (*)(CountdownNotice notice);

struct DeleteCountdown {
  std::atomic<int64_t> hours{0};      // may exceed 24
  std::atomic<int64_t> minutes{0};    // 0 to 59
  std::atomic<int64_t> seconds{0};    // 0 to 59
  std::atomic<int64_t> deadline{0};   // seconds since 1970 (UTC) when the deletion takes effect
  std::atomic<int32_t> tickCount{0};  // seconds since the display was last set from the clock
  std::atomic<bool> running{false};   // a countdown thread exists and has not ended
};

// The thread body: counts down to `deadline` (taken as the thread starts), logs the user out when
// it is reached, and ends early when `stop` is set.
void DeleteAccountTimerProc(DeleteCountdown& countdown, int64_t deadline,
                            std::shared_ptr<platform::ManualResetEvent> stop);

}  // namespace orrin::session
