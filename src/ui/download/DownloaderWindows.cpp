#include "ui/download/DownloaderWindows.h"

#include <memory>

#include "base/CSdkLogger.h"
#include "download/DownloadEngine.h"
#include "download/DownloadState.h"
#include "kit/MessageApi.h"
#include "kit/MessageBox.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/download/CDownloadLogin.h"
#include "ui/download/CDownloadProgress.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui {

namespace {

void CloseWindowSet(HWND window) {
  if (kit::IsWindow(window)) {
    kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
  }
}

void InstallationFinished(HWND window) { LoginorDownloadFinished(window, false); }

// The game could not be started: the player is told before the window set closes. The box is
// owned by the window set only on that set's own thread; the worker shows it without an owner.
void ShowLaunchFailure(HWND window) {
  const HWND owner = kit::IsWindow(window) && kit::IsWindowThread(window) ? window : nullptr;
  (void)kit::MessageBoxW(owner, kLaunchFailureText, L"错误", kit::MB_OK | kit::MB_ICONERROR);
}

}  // namespace

void LoginorDownloadFinished(HWND window, bool loginFinished) {
  auto& state = download::DownloadState::Instance();
  auto& session = session::CSessionMgr::Instance();
  if (kit::IsWindow(window)) {
    state.progressWindow = window;
  }
  if (loginFinished) {
    state.loginDone = true;
  }
  const bool login = state.loginDone || session.loggedIn;
  const bool download = session.downloadDone;
  SDK_LOG_INFO("LoginorDownloadFinished: login=%s, download=%s", login ? "done" : "waiting",
               download ? "done" : "waiting");
  if (!login) {
    return;  // the login, when it finishes, calls again
  }
  if (download) {
    // Both threads may get here at the same moment; only the first starts the game and ends the set.
    if (download::LaunchGameOnce()) {
      CloseWindowSet(state.progressWindow);
      session.NotifyHost([](QVRGameSDK::IQvrSdkListener& listener) { listener.OnLoginResult(true); });
    }
    return;
  }
  stats::StaticWrapper::Instance().Report(L"Download_WaitingDownload", L"Success");
  if (const HWND progress = state.progressWindow; kit::IsWindow(progress)) {
    kit::PostMessageW(progress, WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::DownloadProgress), 0);
    return;
  }
  (void)RunNewFlow(FlowWindows::Instance().downloaderHost, WndKind::DownloadProgress, nullptr);
}

void RegisterDownloaderWindows() {
  RegisterWindowKind(WndKind::DownloadWnd, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CDownloadLogin>(owner);
  });
  // The set that carries the progress page is the one the worker closes or switches.
  RegisterWindowKind(WndKind::DownloadProgress, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    download::DownloadState::Instance().progressWindow = owner;
    return std::make_unique<CDownloadProgress>(owner);
  });
}

download::DownloaderWindowHooks DownloaderHooks() {
  return {&CloseWindowSet, &InstallationFinished, &ShowLaunchFailure};
}

}  // namespace orrin::ui
