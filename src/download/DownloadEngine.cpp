#include "download/DownloadEngine.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "download/DownloadFiles.h"
#include "download/DownloadState.h"
#include "download/ExtractZip.h"
#include "platform/DesktopEntries.h"
#include "platform/Mutex.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"
#include "platform/Shell.h"
#include "platform/WorkerThread.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"

namespace orrin::download {

namespace {

using session::CSessionMgr;

// The hooks are replaced whole; each member is read on its own.
std::atomic<void (*)(HWND)> g_closeWindowSet{nullptr};
std::atomic<void (*)(HWND)> g_installationFinished{nullptr};
std::atomic<void (*)(HWND)> g_showLaunchFailure{nullptr};

// The key beside FileTotalSize that records the validator (ETag) of the package on disk.
constexpr const char* kFileValidatorKey = "FileValidator";

// How many workers run (0 or 1): StartDownloadGame joins a running one, WaitForDownloadWorkers
// waits for it to end.
struct WorkerCount {
  platform::Mutex mutex;
  platform::CondVar changed;
  int running ORRIN_GUARDED_BY(mutex) = 0;
};

WorkerCount& Workers() {
  static WorkerCount* workers = new WorkerCount();  // never freed: detached workers use it to the end
  return *workers;
}

void Report(const wchar_t* action) { stats::StaticWrapper::Instance().Report(action, L"Success"); }

// Profile values read as the profile functions would into a 16-character buffer.
std::string ReadShortValue(const std::string& path, const char* section, const char* key) {
  std::string value = platform::ReadProfileString(path, section, key);
  if (value.size() > 15) {
    value.resize(15);
  }
  return value;
}

// Leading decimal digits as an unsigned 64-bit number; anything else (or an overflow) reads as 0.
uint64_t ParseSize(const std::string& text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

// A validator as compared with the recorded one: without a pair of surrounding double quotes, which a
// settings reader may or may not strip.
std::string_view BareValidator(std::string_view validator) {
  if (validator.size() >= 2 && validator.front() == '"' && validator.back() == '"') {
    validator = validator.substr(1, validator.size() - 2);
  }
  return validator;
}

void RecordValidator(const std::string& settingsPath, const std::string& validator) {
  if (!platform::WriteProfileString(settingsPath, kLoginSection, kFileValidatorKey, validator)) {
    SDK_LOG_ERROR("DownloadThreadProc: cannot write %s", settingsPath.c_str());
  }
}

// The size of the file at `path` when it exists and is positive, else 0.
uint64_t LocalFileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    return 0;
  }
  return static_cast<uint64_t>(info.st_size);
}

void FailureEnd() {
  auto& state = DownloadState::Instance();
  state.phase = DownloadPhase::Failed;
  state.stopRequested = true;
}

void CloseWindowSet() {
  if (const auto close = g_closeWindowSet.load()) {
    close(DownloadState::Instance().progressWindow.load());
  }
}

// The transfer of steps 3 to 9: true when the package is complete on disk, false when the worker
// has ended (failure or stop) and must do nothing more.
bool FetchPackage(const std::string& folder, const std::string& packagePath, const std::string& settingsPath) {
  auto& session = CSessionMgr::Instance();
  auto& state = DownloadState::Instance();
  SDK_LOG_INFO("StartDownloadGame: FullPackage flag is not set, proceeding with download");
  const std::string url = base::WideToUtf8(session.PackageUrl());
  if (url.empty()) {
    SDK_LOG_ERROR("DownloadThreadProc: download URL is empty");
    Report(L"Download_UrlEmpty");
    FailureEnd();
    return false;
  }
  uint64_t serverSize = 0;
  std::string validator;
  if (!session::SessionApi::Instance().GetFileSize(url, serverSize, &validator) || serverSize == 0) {
    SDK_LOG_ERROR("DownloadThreadProc: failed to get file size, url=%s, size=%llu", url.c_str(),
                  static_cast<unsigned long long>(serverSize));
    Report(L"Download_GetSizeFail");
    FailureEnd();
    return false;
  }
  const bool sizeChanged =
      serverSize != ParseSize(platform::ReadProfileString(settingsPath, kLoginSection, kFileTotalSizeKey));
  // A package replaced by one of the same size: the partial file belongs to the old one.
  const bool validatorChanged = BareValidator(validator) != BareValidator(platform::ReadProfileString(
                                                                settingsPath, kLoginSection, kFileValidatorKey));
  if (sizeChanged || validatorChanged) {
    SDK_LOG_INFO(sizeChanged ? "DownloadThreadProc: file total size mismatch, deleting local cache"
                             : "DownloadThreadProc: package validator changed, deleting local cache");
    platform::DeleteFileIfExists(packagePath);
    if (!platform::WriteProfileString(settingsPath, kLoginSection, kFileTotalSizeKey, std::to_string(serverSize))) {
      SDK_LOG_ERROR("DownloadThreadProc: cannot write %s", settingsPath.c_str());
    }
    RecordValidator(settingsPath, validator);
  }
  session.totalBytes = serverSize;
  SDK_LOG_INFO("DownloadThreadProc: total size=%llu", static_cast<unsigned long long>(serverSize));

  uint64_t localSize = LocalFileSize(packagePath);
  if (localSize > serverSize) {
    // Longer than the package it is meant to be a part of: it cannot be resumed, only fetched anew.
    SDK_LOG_INFO("DownloadThreadProc: local cache size=%llu exceeds the package, deleting it",
                 static_cast<unsigned long long>(localSize));
    platform::DeleteFileIfExists(packagePath);
    localSize = 0;
  }
  session.downloadedBytes = localSize;
  bool transferred = true;
  if (localSize != serverSize) {
    const unsigned long long available = platform::AvailableBytes(folder);
    if (available < serverSize - localSize) {
      SDK_LOG_ERROR("DownloadThreadProc: not enough free space, needed=%llu, available=%llu",
                    static_cast<unsigned long long>(serverSize - localSize), available);
      Report(L"Download_Failed");
      FailureEnd();
      return false;
    }
    SDK_LOG_INFO("DownloadThreadProc: local cache size=%llu, resuming from offset=%llu",
                 static_cast<unsigned long long>(localSize), static_cast<unsigned long long>(localSize));
    Report(localSize != 0 ? L"Download_Resume" : L"Download_NewDownload");
    net::PackageTransfer package;
    package.validator = validator;
    package.expectedSize = serverSize;
    transferred = session::SessionApi::Instance().DownloadFilebyOffset(
        url, base::Utf8ToWide(packagePath), localSize, &session, &StoreDownloadProgress, &state.stopRequested, package);
    if (package.restarted && package.answerValidator != validator) {
      // The package changed between the probe and the transfer: the file now holds the new one.
      RecordValidator(settingsPath, package.answerValidator);
    }
  }
  if (state.stopRequested) {
    SDK_LOG_INFO("DownloadThreadProc: download aborted by user");
    Report(L"Download_Aborted");
    DownloadEarlyExit();
    return false;
  }
  if (!transferred || LocalFileSize(packagePath) != serverSize) {
    SDK_LOG_ERROR("DownloadThreadProc: download failed");
    Report(L"Download_Failed");
    FailureEnd();
    return false;
  }
  return true;
}

// Sets [Install] Complete to "0": whatever the folder holds now is no installation, whatever a
// package entry wrote there.
bool ClearInstallFlag(const std::string& folder) {
  if (platform::WriteProfileString(folder + kInstallFile, kInstallSection, kCompleteKey, "0")) {
    return true;
  }
  SDK_LOG_ERROR("DownloadThreadProc: cannot clear the install flag in DownLoad.ini");
  return false;
}

// Forgets a downloaded package that cannot be unpacked: the file, its recorded size and its
// validator, so that the next start fetches it afresh instead of unpacking it again.
void DiscardBrokenPackage(const std::string& packagePath, const std::string& settingsPath) {
  if (!platform::DeleteFileIfExists(packagePath)) {
    SDK_LOG_ERROR("DownloadThreadProc: cannot delete the broken package %s", packagePath.c_str());
  }
  // An empty size reads as 0, which differs from any server size; an empty validator is none.
  if (!platform::WriteProfileString(settingsPath, kLoginSection, kFileTotalSizeKey, "")) {
    SDK_LOG_ERROR("DownloadThreadProc: cannot clear FileTotalSize in %s", settingsPath.c_str());
  }
  if (!platform::ReadProfileString(settingsPath, kLoginSection, kFileValidatorKey).empty() &&
      !platform::WriteProfileString(settingsPath, kLoginSection, kFileValidatorKey, "")) {
    SDK_LOG_ERROR("DownloadThreadProc: cannot clear FileValidator in %s", settingsPath.c_str());
  }
}

// The failure end of an unpacking that did not complete. Whatever was written stays in the folder;
// the next start unpacks again over it.
void EndFailedExtraction(ExtractOutcome outcome, bool shipped, const std::string& folder,
                         const std::string& packagePath, const std::string& settingsPath) {
  (void)ClearInstallFlag(folder);
  if (outcome == ExtractOutcome::WriteFailed) {
    SDK_LOG_ERROR("DownloadThreadProc: extraction failed, the game files could not be written, package kept");
    Report(L"Download_ExtractWriteFail");
  } else if (shipped) {
    // The package came with the game and there is no address to fetch it again from: removing it
    // would leave nothing to install from. It stays, and the player needs a sound copy of the game.
    SDK_LOG_ERROR("DownloadThreadProc: extraction failed, the shipped package is broken, package kept");
    Report(L"Download_PackageBroken");
  } else {
    SDK_LOG_ERROR("DownloadThreadProc: extraction failed, the package is broken, deleting it");
    Report(L"Download_PackageBroken");
    DiscardBrokenPackage(packagePath, settingsPath);
  }
  FailureEnd();
}

void RunWorker() {
  auto& state = DownloadState::Instance();
  auto& session = CSessionMgr::Instance();
  state.stopRequested = false;
  state.phase = DownloadPhase::Downloading;
  const std::string folder = platform::HostFolder();
  const std::string packagePath = folder + kPackageFile;
  const std::string settingsPath = folder + kGameConfigFile;

  const bool shipped = ReadShortValue(settingsPath, kLoginSection, kFullPackageKey) == "1";
  if (!shipped && !FetchPackage(folder, packagePath, settingsPath)) {
    return;
  }

  SDK_LOG_INFO("DownloadThreadProc: download completed, extracting zip");
  state.phase = DownloadPhase::Extracting;
  Report(L"Download_Extracting");
  state.extractPercent = kExtractStartPercent;
  if (!ClearInstallFlag(folder)) {
    Report(L"Download_Failed");
    FailureEnd();
    return;
  }
  const ExtractOutcome outcome = ExtractZip(base::Utf8ToWide(packagePath), base::Utf8ToWide(folder));
  if (state.stopRequested && outcome == ExtractOutcome::Stopped) {
    SDK_LOG_INFO("DownloadThreadProc: download aborted by user");
    Report(L"Download_ExtractAborted");
    (void)ClearInstallFlag(folder);
    DownloadEarlyExit();
    return;
  }
  if (outcome != ExtractOutcome::Completed) {
    EndFailedExtraction(outcome, shipped, folder, packagePath, settingsPath);
    return;
  }
  if (!platform::WriteProfileString(folder + kInstallFile, kInstallSection, kCompleteKey, "1")) {
    SDK_LOG_ERROR("DownloadThreadProc: cannot write the install flag to DownLoad.ini");
    Report(L"Download_Failed");
    FailureEnd();
    return;
  }
  SDK_LOG_INFO("DownloadThreadProc: install complete flag written to DownLoad.ini");
  state.phase = DownloadPhase::Done;
  Report(L"Download_AllDone");
  session.downloadDone = true;
  SDK_LOG_INFO("DownloadThreadProc: all done, notifying LoginorDownloadFinished");
  if (const auto finished = g_installationFinished.load()) {
    finished(state.progressWindow.load());
  }
}

// Ends a worker's entry in the count and wakes WaitForDownloadWorkers.
void WorkerEnded() {
  WorkerCount& workers = Workers();
  platform::MutexLock guard(workers.mutex);
  --workers.running;
  workers.changed.NotifyAll();
}

// Gives the owner the execute bit when the game file lacks it: archives made on Windows carry no
// Unix modes, so their files unpack as 0644. True when the owner may run it afterwards.
bool LetOwnerRun(const std::string& game) {
  struct stat info {};
  if (stat(game.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;  // the start reports what is wrong
  }
  if ((info.st_mode & S_IXUSR) != 0) {
    return true;
  }
  if (chmod(game.c_str(), (info.st_mode & 0777) | S_IXUSR) != 0) {
    SDK_LOG_ERROR("LoginorDownloadFinished: cannot make %s executable: %s", game.c_str(), std::strerror(errno));
    return false;
  }
  SDK_LOG_INFO("LoginorDownloadFinished: made %s executable", game.c_str());
  return true;
}

// Starts the game; a start that fails is logged, reported and shown to the player.
void StartGame(const std::string& game, const std::string& workingDirectory) {
  (void)LetOwnerRun(game);
  const int error = platform::StartProgram(game, workingDirectory);
  if (error == 0) {
    return;
  }
  SDK_LOG_ERROR("LoginorDownloadFinished: cannot start %s: %s", game.c_str(), std::strerror(error));
  Report(L"Download_LaunchFail");
  if (const auto show = g_showLaunchFailure.load()) {
    show(DownloadState::Instance().progressWindow.load());
  }
}

}  // namespace

void SetDownloaderWindowHooks(DownloaderWindowHooks hooks) {
  g_closeWindowSet = hooks.closeWindowSet;
  g_installationFinished = hooks.installationFinished;
  g_showLaunchFailure = hooks.showLaunchFailure;
}

void StartDownloadGame() {
  auto& session = CSessionMgr::Instance();
  auto& state = DownloadState::Instance();
  WorkerCount& workers = Workers();
  // Held until the worker is counted, so that two starts at one moment cannot both start one.
  platform::MutexLock guard(workers.mutex);
  if (workers.running > 0) {
    SDK_LOG_INFO("StartDownloadGame: a download thread is already running, joining it");
    Report(L"Download_Joined");
    return;
  }
  // A new run: its login and its game start are yet to come.
  state.loginDone = false;
  state.gameLaunched = false;
  session.downloadDone = false;
  session.downloadedBytes = 0;
  session.totalBytes = 0;
  const std::string installPath = platform::HostFolder() + kInstallFile;
  if (ReadShortValue(installPath, kInstallSection, kCompleteKey) == "1") {
    SDK_LOG_INFO("StartDownloadGame: install complete flag found, skip download");
    Report(L"Download_AlreadyInstalled");
    session.downloadDone = true;
    return;
  }
  SDK_LOG_INFO("StartDownloadGame: starting download thread");
  Report(L"Download_Start");
  ++workers.running;
  const bool started = platform::StartDetachedThread([] {
    DownloadThreadProc();
    WorkerEnded();
  });
  if (!started) {
    SDK_LOG_ERROR("StartDownloadGame: the download thread could not be started");
    --workers.running;
    workers.changed.NotifyAll();
    FailureEnd();
  }
}

void DownloadThreadProc() {
  try {
    RunWorker();
  } catch (const std::exception& error) {
    SDK_LOG_ERROR("DownloadThreadProc: %s", error.what());
    FailureEnd();
  } catch (...) {
    SDK_LOG_ERROR("DownloadThreadProc: unknown error");
    FailureEnd();
  }
}

void StoreDownloadProgress(uint64_t current, uint64_t total, void* sessionPointer) {
  auto* session = static_cast<CSessionMgr*>(sessionPointer);
  if (session == nullptr) {
    return;
  }
  session->downloadedBytes = current;
  uint64_t unknown = 0;
  if (total != 0) {
    (void)session->totalBytes.compare_exchange_strong(unknown, total);
  }
}

void DownloadEarlyExit() {
  Report(L"Download_EarlyExit");
  CloseWindowSet();
  CSessionMgr::Instance().NotifyHost([](QVRGameSDK::IQvrSdkListener& listener) { listener.OnLoginResult(true); });
}

bool LaunchGameOnce() {
  auto& state = DownloadState::Instance();
  if (state.gameLaunched.exchange(true)) {
    return false;
  }
  Report(L"Download_LaunchGame");
  const std::string folder = platform::HostFolder();
  const std::string game = folder + kGameExecutable;
  const std::string workingDirectory = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  const platform::DesktopEntry entry{kShortcutName, game, workingDirectory, game};
  // A shortcut that cannot be made, or a folder that is not known, is no reason not to play.
  if (const std::string desktop = platform::DesktopFolder(); !desktop.empty()) {
    (void)platform::WriteDesktopEntry(desktop, entry);
  }
  if (const std::string applications = platform::ApplicationsFolder(); !applications.empty()) {
    const std::string menu = applications + "/" + kMenuFolder;
    if (platform::CreateFolders(menu)) {
      (void)platform::WriteDesktopEntry(menu, entry);
    }
  }
  StartGame(game, workingDirectory);
  return true;
}

bool WaitForDownloadWorkers(std::chrono::milliseconds timeout) {
  WorkerCount& workers = Workers();
  platform::MutexLock lock(workers.mutex);
  return workers.changed.WaitFor(workers.mutex, timeout,
                                 [&workers]() ORRIN_REQUIRES(workers.mutex) { return workers.running == 0; });
}

}  // namespace orrin::download
