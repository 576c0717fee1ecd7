/*
 * Gives each lower layer the functions or objects of the higher layers that it calls into, so the
 * library's callbacks are installed from this one function.
 */
#include "sdk/WireLayers.h"

#include "base/IEventSink.h"
#include "download/DownloadEngine.h"
#include "kit/BrowserTrust.h"
#include "kit/HeadlessBackend.h"
#include "net/TlsTrust.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/download/DownloaderWindows.h"
#include "ui/framework/CBKWnd.h"
#include "ui/framework/CountdownWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/web/HeadlessPageEngine.h"

namespace orrin::sdk {

void WireLayers() {
  base::SetEventSink(&stats::StaticWrapper::Instance());
  session::CSessionMgr::Instance().countdownListener = &ui::NotifyCountdownWindows;
  ui::SetBackgroundWindowRunner(&ui::RunBackgroundWindow);
  ui::SetDownloadMeetingPoint(&ui::LoginorDownloadFinished);
  // Unlike the other lines, this one calls DownloaderHooks() now and hands over its result rather
  // than a function's address.
  download::SetDownloaderWindowHooks(ui::DownloaderHooks());
  kit::SetHeadlessBrowserEngine(&ui::MakeHeadlessPageEngine);
  // A browser engine trusts pages as the transport trusts servers.
  kit::SetBrowserCaFileSource(&net::ExtraCaFile);
}

}  // namespace orrin::sdk
