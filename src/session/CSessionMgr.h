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
#include "session/UserInfo.h"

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
  std::unique_ptr<platform::WorkerThread> heartbeatThread;
  std::shared_ptr<platform::ManualResetEvent> heartbeatStop = std::make_shared<platform::ManualResetEvent>();

 private:
  CSessionMgr();
  void StartHeartbeat();
  void StopHeartbeatLocked();

  std::mutex heartbeatMutex_;
};

// The token without its 15-character "authorization: " prefix (compared in any letter case);
// a token without the prefix comes back unchanged.
[[nodiscard]] std::string StripAuthorizationPrefix(const std::string& token);

}  // namespace orrin::session
