#pragma once
// The process-wide record of who is logged in and what the library is doing.
//
// Created on first use under the session lock and never freed. After creation no lock guards its
// members: the flags are atomics; the strings and plain fields are written by the thread that runs
// a flow (or the initialisation) and read by the others, as the host's calling order allows.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "OrrinGameSDK.h"
#include "platform/ManualResetEvent.h"
#include "platform/WorkerThread.h"
#include "session/DeleteCountdown.h"
#include "session/UserInfo.h"
#include "session/WndKind.h"

namespace orrin::session {

class CSessionMgr {
 public:
  static CSessionMgr& Instance();
  CSessionMgr(const CSessionMgr&) = delete;
  CSessionMgr& operator=(const CSessionMgr&) = delete;

  // Forgets the user: every user field, the logged-in flag and the token. The server key and the
  // statistic block stay.
  void ResetUserData();
  // Fills the host's record from the session.
  void GetUserInfo(SdkUserInfo& out) const;
  // Logs the user out: forgets the user, deletes the cached token file(s) and, when `notify` is
  // set, tells the host through OnLogoutResult(true).
  void OnLogoutFinish(bool notify);

  // Reloads the token from the encrypted cache in the settings file and returns a copy. A missing
  // file, an empty value or one that does not decrypt gives an empty token.
  std::string GetTokenFromIni();
  // Keeps `newToken` (a whole "authorization: ..." line) and rewrites the encrypted cache, which
  // only the current user may read. A failed write is logged; the token is still used.
  void UpdateToken(const std::string& newToken);
  // A login step ended: marks the user logged in on success and tells the host.
  void OnLoginFinish(bool success);
  // The server said the token has expired: tells the host, changes nothing.
  void OnTokenExpired();
  // Decides what follows a login step: real-name check, play-time notice, deletion countdown or
  // the end of the login. `window` is the flow's background window when the caller is one of its
  // windows (the next window is then switched to by message), else null (a new flow is run for
  // `host`). `failureAction` 1 shows the mode's login window after a failure, 2 ends the flow.
  void RouteAfterLogin(bool success, HWND window, int failureAction, HWND host, bool infoFetched);

  // Starts the deletion countdown unless one runs.
  void StartDeleteAccountTimerThread();
  // Ends a running countdown: signals it and waits up to three seconds (not when called from the
  // countdown thread itself).
  void StopDeleteAccountTimerThread();

  // Signals the heartbeat thread to end and waits for it up to half a second. The thread's stop
  // event stays set until the thread has ended; the next login gets a fresh one.
  void StopHeartbeat();

  SdkStatisticConfig statistic{};
  QVRGameSDK::IQvrSdkListener* listener = nullptr;
  UserInfo user;
  std::string pubkey;  // server key for password encryption; survives logout
  std::atomic<SessionMode> mode{SessionMode::Login};
  std::atomic<bool> loggedIn{false};
  std::atomic<bool> sdkInit{false};
  std::wstring packageUrl;    // where the full game package is fetched
  HWND downloaderHost = nullptr;   // host window of the downloader flow
  HWND downloaderChild = nullptr;  // last child window shown in downloader mode
  std::wstring settingsPath;  // "Config.ini" beside the host executable
  std::string statsUrl;       // address of the statistics service
  std::string token;          // the whole "authorization: ..." header line
  const std::wstring version{L"1.0.0.1126"};
  // The current heartbeat thread and its stop event, guarded by heartbeatMutex_: a login, a logout
  // and a release may run on different threads.
  DeleteCountdown countdown;
  std::unique_ptr<platform::WorkerThread> heartbeatThread;
  std::shared_ptr<platform::ManualResetEvent> heartbeatStop = std::make_shared<platform::ManualResetEvent>();

  // How a new flow of windows is run for (host, kind, argument): creates the background window,
  // runs it modally and returns its close code. Installed by the library at start-up; tests may
  // install their own.
  using BackgroundWindowRunner = int (*)(HWND host, int kind, void* argument);
  std::atomic<BackgroundWindowRunner> backgroundWindowRunner{nullptr};
  // Where a finished login meets the game download in downloader mode; installed by the download
  // engine.
  using DownloadMeetingPoint = void (*)(HWND window, bool loginFinished);
  std::atomic<DownloadMeetingPoint> loginOrDownloadFinished{nullptr};

 private:
  CSessionMgr();
  // Shows window `kind`: by message to `window` when set, else as a new flow for `host`.
  void ShowWindowKind(HWND window, HWND host, WndKind kind, void* argument);
  void FinishLogin(HWND window);
  void StartHeartbeat();
  void StopHeartbeatLocked();

  std::mutex heartbeatMutex_;
  std::mutex countdownMutex_;  // guards countdown.thread
};

// The token without its 15-character "authorization: " prefix (compared in any letter case);
// a token without the prefix comes back unchanged.
[[nodiscard]] std::string StripAuthorizationPrefix(const std::string& token);

}  // namespace orrin::session
