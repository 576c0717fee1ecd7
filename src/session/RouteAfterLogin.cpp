// What follows a login step, and the deletion countdown's start and stop.

#include "base/CSdkLogger.h"
#include "net/CGameApi.h"
#include "session/CSessionMgr.h"
#include "ui/kit/MessageApi.h"
#include "ui/kit/SdkMessages.h"

namespace orrin::session {

namespace {

// The failureAction values RouteAfterLogin acts on; on failure any other value does nothing.
constexpr int kShowLoginWindow = 1;
constexpr int kEndFlow = 2;
// Longest wait for the countdown thread to end once its stop event is set.
constexpr platform::Millis kCountdownStopWait{3000};

// The integer 1 carried in the pointer-sized argument of the DeleteTimer switch.
void* ArgumentOne() { return reinterpret_cast<void*>(uintptr_t{1}); }

}  // namespace

void CSessionMgr::ShowWindowKind(HWND window, HWND host, WndKind kind, void* argument) {
  // With a window the switch is posted to its message queue, kind in wParam and argument in
  // lParam; without one, the registered background runner shows the window for the host.
  if (window != nullptr) {
    ui::kit::PostMessageW(window, ui::kit::WM_SDK_SWITCH, static_cast<ui::kit::WPARAM>(kind),
                          reinterpret_cast<ui::kit::LPARAM>(argument));
    return;
  }
  // A single load, so the null check and the call use the same runner.
  const BackgroundWindowRunner run = backgroundWindowRunner.load();
  if (run == nullptr) {
    SDK_LOG_ERROR("RouteAfterLogin: no window can be shown for kind %d", static_cast<int>(kind));
    return;
  }
  run(host, static_cast<int>(kind), argument);
}

void CSessionMgr::FinishLogin(HWND window) {
  OnLoginFinish(true);
  // Only the login flow closes its window here; the downloader flow hands the window to the
  // meeting point instead.
  if (window != nullptr && mode == SessionMode::Login) {
    ui::kit::PostMessageW(window, ui::kit::WM_CLOSE, 0, 0);
  }
  if (mode == SessionMode::Downloader) {
    if (const DownloadMeetingPoint meet = loginOrDownloadFinished.load()) {
      meet(window, true);
    }
  }
}

void CSessionMgr::RouteAfterLogin(bool success, HWND window, int failureAction, HWND host, bool infoFetched) {
  // Read once so every branch below routes by the same mode.
  const SessionMode current = mode;
  if (success) {
    if (!infoFetched) {
      int32_t errnoValue = 1;
      (void)net::CGameApi::Instance().GetUserInfo(errnoValue);  // the fields are what they are afterwards
    }
    switch (current) {
      case SessionMode::Login:
      case SessionMode::Downloader:
        // Checks run in order: real-name verification, then play permission, then a pending
        // deletion; the first unmet one picks the window, and only a user passing all three
        // finishes the login.
        if (!user.is_verified) {
          ShowWindowKind(window, host, WndKind::Authentication, nullptr);
        } else if (!user.can_play) {
          ShowWindowKind(window, host, WndKind::AntiAddictionPlay, nullptr);
        } else if (current == SessionMode::Login && user.delete_timestamp != 0) {
          StartDeleteAccountTimerThread();
          ShowWindowKind(window, host, WndKind::DeleteTimer, ArgumentOne());
        } else {
          FinishLogin(window);
        }
        return;
      case SessionMode::UserPage:
        // Without a window the user page shows nothing.
        if (window != nullptr) {
          ShowWindowKind(window, host, WndKind::AccountSettings, nullptr);
        }
        return;
      case SessionMode::PayPage:
        return;
    }
    return;
  }
  if (failureAction == kShowLoginWindow) {
    switch (current) {
      case SessionMode::Login:
        ShowWindowKind(window, host, WndKind::NormalLogin, nullptr);
        return;
      case SessionMode::Downloader:
        ShowWindowKind(window, host, WndKind::DownloadWnd, nullptr);
        return;
      case SessionMode::UserPage:
        ShowWindowKind(window, host, WndKind::AccountSettings, nullptr);
        return;
      case SessionMode::PayPage:
        return;
    }
  }
  // Ending the flow needs a window to close; the login and downloader flows also report an
  // unsuccessful login first.
  if (failureAction == kEndFlow && window != nullptr) {
    if (current == SessionMode::Login || current == SessionMode::Downloader) {
      OnLoginFinish(false);
    }
    ui::kit::PostMessageW(window, ui::kit::WM_CLOSE, 0, 0);
  }
}

void CSessionMgr::StartDeleteAccountTimerThread() {
  std::lock_guard guard(countdownMutex_);
  // running blocks a second countdown thread; it is set before the start under the same lock and
  // cleared again if the start fails.
  if (countdown.running) {
    return;
  }
  SDK_LOG_INFO("StartDeleteAccountTimerThread: delete_timestamp=%lld", static_cast<long long>(user.delete_timestamp));
  countdown.running = true;
  countdown.thread = platform::WorkerThread::Start([this] { DeleteAccountTimerProc(countdown); });
  if (!countdown.thread) {
    countdown.running = false;
    SDK_LOG_ERROR("Failed to start the deletion countdown thread");
  }
}

void CSessionMgr::StopDeleteAccountTimerThread() {
  std::lock_guard guard(countdownMutex_);
  if (!countdown.thread) {
    return;
  }
  countdown.stopEvent.Set();
  // When called on the countdown thread itself, such as from a notice listener, the thread cannot
  // wait for its own end, so only the event is set.
  if (!countdown.thread->IsCurrentThread()) {
    countdown.thread->WaitForEnd(kCountdownStopWait);
  }
}

}  // namespace orrin::session
