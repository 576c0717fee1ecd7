#include "launcher/Launcher.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// The folder the record's paths start with: the program folder when its paths fit the record,
// else nothing, with the program folder made the working folder so that the bare names lead there.
// Empty with `usable` false when neither works.
std::string RecordPathFolder(const std::string& folder, bool& usable) {
  usable = true;
  if (RecordPathsFit(folder)) {
    return folder;
  }
  if (::chdir(folder.c_str()) != 0) {
    usable = false;
    ShowErrorMessage(kInitFailedText, kErrorCaption,
                     "cannot enter the game folder " + folder + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace

int RunLauncher() {
  const SingleInstance instance;
  if (instance.GetState() == SingleInstance::State::AlreadyRunning) {
    return 0;
  }
  if (instance.GetState() == SingleInstance::State::Failed) {
    ShowErrorMessage(kLockFailedText, kErrorCaption, instance.Failure());
    return 1;
  }
  const std::string folder = ProgramFolder();
  if (IsGameRunning(folder + "brumvel/brumvel.exe")) {
    return 0;
  }
  // Every path the SDK builds from the folder is UTF-8 text; a folder whose name is not would be
  // named wrongly everywhere, so it is refused here with a message that says why.
  if (g_utf8_validate(folder.data(), static_cast<gssize>(folder.size()), nullptr) == FALSE) {
    ShowErrorMessage(kFolderNameText, kErrorCaption, "the game folder's path is not UTF-8: " + folder);
    return 1;
  }
  SdkModule sdk;
  if (!sdk.Load(folder + kLibraryFile)) {
    ShowErrorMessage(kLoadFailedText, kErrorCaption);
    return 1;
  }
  bool usable = false;
  const std::string pathFolder = RecordPathFolder(folder, usable);
  if (!usable) {
    return 1;
  }
  // Lives until the process ends: the library may call it from its own threads to the last moment.
  auto* listener = new CDownloadSdkListener();
  static SdkInitConfig config;
  BuildInitConfig(folder, pathFolder, listener, MachineId(), config);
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
