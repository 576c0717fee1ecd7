/*
 * Runs a deletion countdown on its own thread: the hours, minutes and seconds are set from the
 * wall clock, then lowered once per second and set from the clock again at intervals so drift
 * cannot build up. Reaching zero logs the user out and sends Completed; a set stop event ends the
 * loop without that. Every exit clears the whole state, running included.
 */
#include "session/DeleteCountdown.h"

#include "base/CSdkLogger.h"
#include "platform/Clock.h"
#include "session/CSessionMgr.h"

namespace orrin::session {

namespace {

constexpr platform::Millis kTick{1000};
// Ticks between resyncs: tickCount is compared before its increment, so the clock is read again on
// every 301st tick and the count restarts at zero.
constexpr int32_t kResyncTicks = 300;
constexpr int64_t kMinimumLead = 3;  // seconds; a closer deadline completes at once

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(platform::ActiveClock().WallNow().time_since_epoch()).count();
}

// Sets the display from the clock. A clock moved past the deadline shows zero, so the next tick
// completes the deletion.
void Recompute(DeleteCountdown& countdown) {
  // Example: 3725 seconds left give 1 hour, 2 minutes and 5 seconds; hours are not capped at 24.
  const int64_t remaining = std::max<int64_t>(0, countdown.deadline - NowSeconds());
  countdown.hours = remaining / 3600;
  countdown.minutes = (remaining % 3600) / 60;
  countdown.seconds = remaining % 60;
}

// One second less; false when nothing was left.
bool CountDownOneSecond(DeleteCountdown& countdown) {
  // Borrows from the next larger unit, so 1:00:00 becomes 0:59:59; at 0:00:00 nothing changes and
  // the caller completes the deletion.
  if (countdown.seconds > 0) {
    --countdown.seconds;
  } else if (countdown.minutes > 0) {
    --countdown.minutes;
    countdown.seconds = 59;
  } else if (countdown.hours > 0) {
    --countdown.hours;
    countdown.minutes = 59;
    countdown.seconds = 59;
  } else {
    return false;
  }
  return true;
}

void Notify(CountdownNotice notice) {
  // The atomic is read once into a local, so the null check and the call use the same pointer;
  // with no listener the notice is dropped.
  if (const CountdownListener listener = CSessionMgr::Instance().countdownListener.load()) {
    listener(notice);
  }
}

void CompleteDeletion() {
  // Logs out before notifying, so a listener that receives Completed runs after the logout.
  CSessionMgr::Instance().OnLogoutFinish(false);
  Notify(CountdownNotice::Completed);
}

void CleanUp(DeleteCountdown& countdown) {
  countdown.hours = 0;
  countdown.minutes = 0;
  countdown.seconds = 0;
  countdown.deadline = 0;
  countdown.tickCount = 0;
  countdown.running = false;
}

}  // namespace

void DeleteAccountTimerProc(DeleteCountdown& countdown, int64_t deadline,
                            std::shared_ptr<platform::ManualResetEvent> stop) {
  countdown.deadline = deadline;
  // A deadline already past, or less than three seconds away, completes at once without a single
  // tick.
  if (countdown.deadline < NowSeconds() + kMinimumLead) {
    CompleteDeletion();
    CleanUp(countdown);
    return;
  }
  Recompute(countdown);
  // Wait returns true once stop is set, which ends the loop without completing; otherwise it times
  // out after one second.
  while (!stop->Wait(kTick)) {
    if (countdown.tickCount++ == kResyncTicks) {
      countdown.tickCount = 0;
      Recompute(countdown);
    }
    // After a resync to zero this is where a deadline overtaken by a clock jump gets completed.
    if (!CountDownOneSecond(countdown)) {
      CompleteDeletion();
      break;
    }
    Notify(CountdownNotice::Tick);
  }
  CleanUp(countdown);
}

}  // namespace orrin::session
