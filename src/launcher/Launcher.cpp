#include "launcher/Launcher.h"

#include <string>

#include "launcher/LauncherMessages.h"
#include "launcher/LauncherSettings.h"
#include "launcher/RunningGame.h"
#include "launcher/SdkModule.h"
#include "launcher/SingleInstance.h"

namespace orrin::launcher {

namespace {

// The launcher hears nothing it needs from the SDK: the page call returns when everything is over.
class CDownloadSdkListener final : public QVRGameSDK::IQvrSdkListener {
 public:
  void OnInitResult(bool) override {}
  void OnReleased() override {}
  void OnLoginResult(bool) override {}
  void OnLogoutResult(bool) override {}
  void OnPayResult(int, const char16_t*, const char16_t*) override {}
  void OnUserPageClosed() override {}
  void OnTokenInvalid() override {}
  void OnPlayTimeForbidden() override {}
};

}  // namespace

int RunLauncher() {
  const SingleInstance instance;
  if (instance.GetState() != SingleInstance::State::Acquired) {
    return 0;
  }
  const std::string folder = ProgramFolder();
  if (IsGameRunning(folder + "brumvel/brumvel.exe")) {
    return 0;
  }
  SdkModule sdk;
  if (!sdk.Load(folder + kLibraryFile)) {
    ShowErrorMessage(kLoadFailedText, kErrorCaption);
    return 1;
  }
  // Lives until the process ends: the library may call it from its own threads to the last moment.
  auto* listener = new CDownloadSdkListener();
  static SdkInitConfig config;
  BuildInitConfig(folder, listener, MachineId(), config);
  sdk.CreateQVRGameSDK(&config);
  SdkUserInfo info{};
  sdk.GetUserInfo(&info);
  if (!info.sdkInit) {
    ShowErrorMessage(kInitFailedText, kErrorCaption);
    return 1;
  }
  if (sdk.OpenDownloaderLoginPage != nullptr) {
    sdk.OpenDownloaderLoginPage(nullptr, false);
  }
  return 0;
}

}  // namespace orrin::launcher
