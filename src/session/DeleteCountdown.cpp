#include "session/DeleteCountdown.h"

#include "base/CSdkLogger.h"
#include "platform/Clock.h"
#include "session/CSessionMgr.h"
#include "session/WndKind.h"
#include "ui/kit/MessageApi.h"
#include "ui/kit/SdkMessages.h"
#include "ui/kit/WindowApi.h"

namespace orrin::session {

namespace {

constexpr platform::Millis kTick{1000};
constexpr int32_t kResyncTicks = 300;
constexpr int64_t kMinimumLead = 3;  // seconds; a closer deadline completes at once

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(platform::ActiveClock().WallNow().time_since_epoch())
      .count();
}

// Sets the display from the clock. A clock moved past the deadline shows zero, so the next tick
// completes the deletion.
void Recompute(DeleteCountdown& countdown) {
  const int64_t remaining = std::max<int64_t>(0, countdown.deadline - NowSeconds());
  countdown.hours = remaining / 3600;
  countdown.minutes = (remaining % 3600) / 60;
  countdown.seconds = remaining % 60;
}

// One second less; false when nothing was left.
bool CountDownOneSecond(DeleteCountdown& countdown) {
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

// Tells the windows that the deletion has completed: the dialog if it is up, else the flow.
void NotifyCompleted(const DeleteCountdown& countdown) {
  if (const HWND dialog = countdown.dialogWnd; ui::kit::IsWindow(dialog)) {
    ui::kit::PostMessageW(dialog, ui::kit::WM_SDK_RELOGIN, 0, 0);
    return;
  }
  if (const HWND background = countdown.backgroundWnd; ui::kit::IsWindow(background)) {
    ui::kit::PostMessageW(background, ui::kit::WM_SDK_SWITCH, static_cast<ui::kit::WPARAM>(WndKind::DeleteTimer), 0);
  }
}

void CompleteDeletion(DeleteCountdown& countdown) {
  CSessionMgr::Instance().OnLogoutFinish(false);
  NotifyCompleted(countdown);
}

void CleanUp(DeleteCountdown& countdown) {
  countdown.hours = 0;
  countdown.minutes = 0;
  countdown.seconds = 0;
  countdown.deadline = 0;
  countdown.stopEvent.Reset();
  countdown.tickCount = 0;
  countdown.running = false;
}

}  // namespace

void DeleteAccountTimerProc(DeleteCountdown& countdown) {
  countdown.deadline = CSessionMgr::Instance().user.delete_timestamp;
  if (countdown.deadline < NowSeconds() + kMinimumLead) {
    CompleteDeletion(countdown);
    CleanUp(countdown);
    return;
  }
  Recompute(countdown);
  while (!countdown.stopEvent.Wait(kTick)) {
    if (countdown.tickCount++ == kResyncTicks) {
      countdown.tickCount = 0;
      Recompute(countdown);
    }
    if (!CountDownOneSecond(countdown)) {
      CompleteDeletion(countdown);
      break;
    }
    if (const HWND dialog = countdown.dialogWnd; ui::kit::IsWindow(dialog)) {
      ui::kit::PostMessageW(dialog, ui::kit::WM_SDK_COUNTDOWN_TICK, 0, 0);
    }
  }
  CleanUp(countdown);
}

}  // namespace orrin::session
