/*
 * Decides which window follows a login attempt from the session mode and the user's fields.
 * Windows are reached by posting WM_SDK_SWITCH to an existing background window or by running a
 * new flow through the installed runner. Both hooks are atomics, so one thread can install them
 * while another reads them.
 */
#include "ui/framework/RouteAfterLogin.h"

#include <atomic>

#include "base/CSdkLogger.h"
#include "kit/MessageApi.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/WndKind.h"

namespace orrin::ui {

namespace {

using session::CSessionMgr;
using session::SessionMode;

// Both hooks start empty: RunNewFlow then logs and returns 0, and FinishLogin skips the meeting
// point.
std::atomic<BackgroundWindowRunner> g_backgroundWindowRunner{nullptr};
std::atomic<DownloadMeetingPoint> g_downloadMeetingPoint{nullptr};

// The non-null argument 1 that goes with DeleteTimer after a successful login.
void* ArgumentOne() { return reinterpret_cast<void*>(uintptr_t{1}); }

// Shows window `kind`: by message to `window` when set, else as a new flow for `host`.
void ShowWindowKind(HWND window, HWND host, WndKind kind, void* argument) {
  if (window != nullptr) {
    kit::PostMessageW(window, WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), reinterpret_cast<kit::LPARAM>(argument));
    return;
  }
  (void)RunNewFlow(host, kind, argument);
}

void FinishLogin(HWND window, SessionMode mode) {
  CSessionMgr::Instance().OnLoginFinish(true);
  // Only login mode closes the background window here; in downloader mode the meeting point
  // receives the window instead.
  if (window != nullptr && mode == SessionMode::Login) {
    kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
  }
  if (mode == SessionMode::Downloader) {
    if (const DownloadMeetingPoint meet = g_downloadMeetingPoint.load()) {
      meet(window, true);
    }
  }
}

void RouteSuccess(HWND window, HWND host, SessionMode mode) {
  auto& session = CSessionMgr::Instance();
  switch (mode) {
    case SessionMode::Login:
    case SessionMode::Downloader: {
      const session::UserInfo user = session.User();
      // The checks run in order: an unverified user goes to the real-name check, then a player who
      // may not play, then, in login mode only, an account with a non-zero deletion timestamp,
      // whose countdown thread starts before its window shows.
      if (!user.is_verified) {
        ShowWindowKind(window, host, WndKind::Authentication, nullptr);
      } else if (!user.can_play) {
        ShowWindowKind(window, host, WndKind::AntiAddictionPlay, nullptr);
      } else if (mode == SessionMode::Login && user.delete_timestamp != 0) {
        session.StartDeleteAccountTimerThread();
        ShowWindowKind(window, host, WndKind::DeleteTimer, ArgumentOne());
      } else {
        FinishLogin(window, mode);
      }
      return;
    }
    case SessionMode::UserPage:
      // The account settings window is only switched to inside an existing flow; with no window,
      // no new flow is run.
      if (window != nullptr) {
        ShowWindowKind(window, host, WndKind::AccountSettings, nullptr);
      }
      return;
    case SessionMode::PayPage:
      return;
  }
}

}  // namespace

void SetBackgroundWindowRunner(BackgroundWindowRunner runner) { g_backgroundWindowRunner = runner; }

int RunNewFlow(HWND host, WndKind kind, void* argument) {
  const BackgroundWindowRunner runner = g_backgroundWindowRunner.load();
  if (runner == nullptr) {
    SDK_LOG_ERROR("No background window runner installed: window kind %d not shown", static_cast<int>(kind));
    return 0;
  }
  return runner(host, static_cast<int>(kind), argument);
}

void SetDownloadMeetingPoint(DownloadMeetingPoint meetingPoint) { g_downloadMeetingPoint = meetingPoint; }

void RouteAfterLogin(bool success, HWND window, int failureAction, HWND host, bool infoFetched) {
  const SessionMode mode = CSessionMgr::Instance().mode;
  if (success) {
    if (!infoFetched) {
      // The call's result and errnoValue are ignored; routing reads whatever user fields the
      // session holds afterwards.
      int32_t errnoValue = 1;
      (void)session::SessionApi::Instance().GetUserInfo(errnoValue);  // the fields are what they are afterwards
    }
    RouteSuccess(window, host, mode);
    return;
  }
  if (failureAction == kShowLoginWindow) {
    switch (mode) {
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
  // kEndFlow reports a failed login to the session only in login and downloader modes, but closes
  // the window in every mode; any other action does nothing.
  if (failureAction == kEndFlow && window != nullptr) {
    if (mode == SessionMode::Login || mode == SessionMode::Downloader) {
      CSessionMgr::Instance().OnLoginFinish(false);
    }
    kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
  }
}

}  // namespace orrin::ui
