#include "sdk/PageBodies.h"

#include "session/CSessionMgr.h"

namespace orrin::sdk {

// The window flows themselves are not part of the library yet: each body only switches the
// session to its page mode, shows nothing and returns at once.

int RunLoginPage(HWND /*host*/) {
  session::CSessionMgr::Instance().mode = session::SessionMode::Login;
  return 0;
}

int RunDownloaderPage(HWND host) {
  auto& session = session::CSessionMgr::Instance();
  session.mode = session::SessionMode::Downloader;
  session.downloaderHost = host;
  return 0;
}

int RunUserPage(HWND /*host*/) {
  session::CSessionMgr::Instance().mode = session::SessionMode::UserPage;
  return 0;
}

int RunPayPage(HWND /*host*/, std::unique_ptr<SdkPayOrder> /*order*/) {
  session::CSessionMgr::Instance().mode = session::SessionMode::PayPage;
  return 0;
}

}  // namespace orrin::sdk
