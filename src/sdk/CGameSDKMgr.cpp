#include "sdk/CGameSDKMgr.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"
#include "net/CGameApi.h"
#include "net/TlsTrust.h"
#include "sdk/GameConfig.h"
#include "sdk/WireLayers.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/MachineIds.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/CBKWnd.h"
#include "ui/account/AccountWindows.h"
#include "ui/compliance/ComplianceWindows.h"
#include "ui/pay/PayWindows.h"
#include "ui/download/DownloaderWindows.h"
#include "ui/login/PasswordLoginWindows.h"
#include "ui/web/WebWindows.h"
#include "kit/Backend.h"
#include "kit/SkinResources.h"
#include "kit/gtk/DisplayWarmUp.h"
#include "kit/gtk/DisplayBackend.h"

namespace orrin::sdk {

namespace {

std::atomic<CGameSDKMgr*> g_manager{nullptr};
std::atomic<int32_t> g_guard{0};  // 0 free, 1 taken by a creation or release

// Where the skin named by the game is read from: a folder, else a package file; neither when the
// path names nothing.
kit::SkinSource SkinSourceAt(const std::string& uiResourcePath) {
  if (platform::IsDirectory(uiResourcePath)) {
    return kit::SkinSource{platform::WithTrailingSeparator(uiResourcePath), ""};
  }
  if (platform::PathExists(uiResourcePath)) {
    return kit::SkinSource{"", uiResourcePath};
  }
  return kit::SkinSource{};
}

// The layers are wired and the SDK's windows join the factory once, before any flow runs.
void InstallWindows() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    WireLayers();
    // Real windows where a display is named (the kit chooses it unless ORRIN_UI_BACKEND says else).
    kit::gtk::RegisterGtkBackend();
    ui::RegisterPasswordLoginWindows();
    ui::RegisterComplianceWindows();
    ui::RegisterAccountWindows();
    ui::RegisterPayWindows();
    ui::RegisterWebWindows();
    ui::RegisterDownloaderWindows();
  });
}

}  // namespace

CGameSDKMgr::CGameSDKMgr() {
  InstallWindows();
  const auto status = kit::StartImageSystem(graphicsToken_);
  if (status != kit::ImageSystemStatus::Ok) {
    graphicsToken_ = 0;
    std::fputs("Failed to initialize GDI+\n", stderr);
    SDK_LOG_ERROR("GDI+ initialization failed, status: %d", static_cast<int>(status));
    return;
  }
  SDK_LOG_INFO("CGameSDKMgr created, GDI+ initialized");
}

CGameSDKMgr::~CGameSDKMgr() {
  SDK_LOG_INFO("CGameSDKMgr destroying, shutting down GDI+ and heartbeat");
  if (graphicsToken_ != 0) {
    kit::StopImageSystem(graphicsToken_);
  }
  // Stops the heartbeat; after OnReleased the listener hears nothing until the next creation.
  session::CSessionMgr::Instance().ReleaseHost();
}

CGameSDKMgr* CGameSDKMgr::Instance() {
  if (g_guard.exchange(1) == 1) {
    return g_manager.load();
  }
  if (g_manager.load() == nullptr) {
    g_manager.store(new CGameSDKMgr());
  }
  CGameSDKMgr* manager = g_manager.load();
  g_guard.store(0);
  return manager;
}

void CGameSDKMgr::Release() {
  if (g_guard.exchange(1) == 1) {
    return;
  }
  session::CSessionMgr::Instance().sdkInit = false;
  if (CGameSDKMgr* manager = g_manager.load()) {
    SDK_LOG_INFO("Releasing CGameSDKMgr instance");
    delete manager;
    g_manager.store(nullptr);
  }
  g_guard.store(0);
}

void CGameSDKMgr::ReportInitResult(bool success) {
  session::CSessionMgr::Instance().NotifyHost(
      [success](QVRGameSDK::IQvrSdkListener& listener) { listener.OnInitResult(success); });
}

void CGameSDKMgr::Initialize(const SdkInitConfig& config) {
  auto& session = session::CSessionMgr::Instance();
  session.sdkInit = false;
  const std::string uiResourcePath = base::Utf16ToUtf8(base::FromFixedField(config.uiResourcePath));
  // Where the windows will be real ones, the display starts first, on a thread of its own beside
  // the rest of the start (its requests included), so the first window opens without waiting.
  if (kit::UpcomingBackendName() == kit::gtk::kGtkBackendName) {
    kit::gtk::StartDisplayWarmUp(SkinSourceAt(uiResourcePath));
  }

  GameIdentity identity = IdentityFromRecord(config);
  // The machine identifier names this device to the server.
  const std::string deviceId = stats::GetMid();
  session.SetStatistic(config.statistic);
  session.AttachHost(config.listener);

  const std::string hostFolder = platform::HostFolder();
  session.SetSettingsPath(base::Utf8ToWide(hostFolder + "Config.ini"));
  session.GetTokenFromIni();

  ApplyGameConfigFile(hostFolder + "GameConfig.ini", identity);
  if (!identity.packageUrl.empty()) {
    session.SetPackageUrl(identity.packageUrl);
  }
  net::SetConfiguredCaFile(identity.caFile);
  SDK_LOG_INFO("SDK init started, gameId: %s, packageName: %s, urlRoot: %s", identity.gameId.c_str(),
               identity.packageName.c_str(), identity.urlRoot.c_str());

  auto& api = session::SessionApi::Instance();
  if (!net::CGameApi::Instance().Init(identity.packageName, identity.gameId, deviceId, identity.urlRoot,
                                      identity.platform)) {
    SDK_LOG_ERROR("Network module initialization failed (libcurl load or curl_global_init error)");
    ReportInitResult(false);
    return;
  }
  int32_t initErrno = 1;
  (void)api.SDKInit(initErrno);  // the statistics address is optional: reports just go nowhere
  auto& reporter = stats::StaticWrapper::Instance();
  reporter.SetBaseUrl(base::Utf8ToWide(session.StatsUrl()));
  reporter.ReloadParams(session.Statistic());

  kit::SetResourceModule(platform::LibraryModuleHandle());
  if (!RegisterSkin(uiResourcePath)) {
    ReportInitResult(false);
    return;
  }
  int32_t keyErrno = 1;
  (void)api.GetPublicKey(keyErrno);  // without a key, password fields go out empty and the server refuses

  session.sdkInit = true;
  SDK_LOG_INFO("SDK init completed successfully");
  ReportInitResult(true);
  stats::StaticWrapper::Instance().Report(L"GameSDKMgr_InitFinish", L"Success");
}

// A folder becomes the kit's resource folder; an existing file is registered as the skin package.
bool CGameSDKMgr::RegisterSkin(const std::string& uiResourcePath) {
  const kit::SkinSource skin = SkinSourceAt(uiResourcePath);
  if (!skin.folder.empty()) {
    kit::SetResourceFolder(skin.folder);
    return true;
  }
  if (skin.packagePath.empty()) {
    SDK_LOG_ERROR("UI resource path not found: %s", uiResourcePath.c_str());
    stats::StaticWrapper::Instance().Report(L"SdkUiPathNotExist", base::Utf8ToWide(uiResourcePath));
    return false;
  }
  kit::SetResourcePackage(skin.packagePath);
  return true;
}

}  // namespace orrin::sdk
