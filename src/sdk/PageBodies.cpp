#include "sdk/PageBodies.h"

#include "base/CSdkLogger.h"
#include "download/DownloadEngine.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/WndKind.h"

namespace orrin::sdk {

namespace {

using session::CSessionMgr;
using session::SessionMode;
using ui::kShowLoginWindow;
using ui::RouteAfterLogin;
using ui::WndKind;

enum class CachedTokenFailure { ReturnSilently, ShowLogin };

// Logs in silently with a cached token when there is one, else shows the mode's login window.
// Returns when the flow's windows are gone.
void LogInWithCachedToken(HWND host, const char* logFormat, CachedTokenFailure onTransportFailure) {
  auto& session = CSessionMgr::Instance();
  const bool cached = !session.GetTokenFromIni().empty();
  SDK_LOG_INFO(logFormat, cached ? "yes" : "no");
  if (!cached) {
    RouteAfterLogin(false, nullptr, kShowLoginWindow, host, false);
    return;
  }
  int32_t errnoValue = 1;
  if (!session::SessionApi::Instance().GetUserInfo(errnoValue)) {
    if (onTransportFailure == CachedTokenFailure::ReturnSilently) {
      return;  // the server is out of reach: nothing is shown and the host hears nothing
    }
    RouteAfterLogin(false, nullptr, kShowLoginWindow, host, false);
    return;
  }
  RouteAfterLogin(errnoValue == 0, nullptr, kShowLoginWindow, host, true);
}

int RunFlow(HWND host, WndKind kind, void* argument) { return ui::RunNewFlow(host, kind, argument); }

}  // namespace

int RunLoginPage(HWND host) {
  CSessionMgr::Instance().mode = SessionMode::Login;
  LogInWithCachedToken(host, "OpenLoginPage: token cached=%s", CachedTokenFailure::ReturnSilently);
  return 0;
}

int RunDownloaderPage(HWND host) {
  CSessionMgr::Instance().mode = SessionMode::Downloader;
  ui::FlowWindows::Instance().downloaderHost = host;
  download::StartDownloadGame();
  LogInWithCachedToken(host, "OpenDownloaderLoginPage: token cached=%s", CachedTokenFailure::ShowLogin);
  return 0;
}

int RunUserPage(HWND host) {
  CSessionMgr::Instance().mode = SessionMode::UserPage;
  return RunFlow(host, WndKind::AccountSettings, nullptr);
}

int RunPayPage(HWND host, std::unique_ptr<SdkPayOrder> order) {
  CSessionMgr::Instance().mode = SessionMode::PayPage;
  // The flow runs on this thread and ends before the copy does, so the payment window reads the
  // order for as long as it lives; the copy is freed here whether or not a window showed it.
  return RunFlow(host, WndKind::PayWindow, order.get());
}

}  // namespace orrin::sdk
