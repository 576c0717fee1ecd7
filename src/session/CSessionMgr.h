#pragma once
// The process-wide record of who is logged in and what the library is doing: the user's fields,
// the login token and its encrypted cache, the host's listener and statistic block, the page mode,
// the flags GetUserInfo reports, and the heartbeat and deletion-countdown threads.
//
// Created on first use and never freed. Threads: flows, page openers, the host's export calls, the
// heartbeat, the countdown and the download all use it at once. Every string and record lives
// behind `mutex_` and is handed out as a copy; the flags and the countdown's counters are atomics.
// Listener calls go through NotifyHost, one at a time (`listenerMutex_`); the heartbeat is started
// and stopped under `heartbeatMutex_`, the countdown under `countdownMutex_`. No lock is held while
// the session calls out (the listener excepted, see NotifyHost) and none is held across a server
// call. The session knows no window: what must reach the windows goes through the callbacks that
// the window layer installs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "OrrinGameSDK.h"
#include "platform/Mutex.h"
#include "platform/ManualResetEvent.h"
#include "platform/WorkerThread.h"
#include "session/DeleteCountdown.h"
#include "session/UserInfo.h"

namespace orrin::session {

class CSessionMgr {
 public:
  static CSessionMgr& Instance();
  CSessionMgr(const CSessionMgr&) = delete;
  CSessionMgr& operator=(const CSessionMgr&) = delete;

  // The host's listener, taken by CreateQVRGameSDK. Listener calls are made again from now on.
  void AttachHost(QVRGameSDK::IQvrSdkListener* listener) ORRIN_EXCLUDES(mutex_);
  // ReleaseQVRGameSDK: from now on no listener call is made and no heartbeat starts until the next
  // AttachHost; the heartbeat is stopped; then, once a listener call in progress has returned,
  // OnReleased reaches the listener.
  void ReleaseHost();
  // Calls `call` with the listener, unless there is none or the host has released the library.
  // One listener call at a time; a listener that calls back into the library on the same thread
  // is allowed.
  void NotifyHost(const std::function<void(QVRGameSDK::IQvrSdkListener&)>& call);

  [[nodiscard]] SdkStatisticConfig Statistic() const ORRIN_EXCLUDES(mutex_);
  void SetStatistic(const SdkStatisticConfig& statistic) ORRIN_EXCLUDES(mutex_);

  [[nodiscard]] UserInfo User() const ORRIN_EXCLUDES(mutex_);
  void SetUser(const UserInfo& user) ORRIN_EXCLUDES(mutex_);
  // Changes some fields of the user record in one step.
  void EditUser(const std::function<void(UserInfo&)>& edit) ORRIN_EXCLUDES(mutex_);

  // The login token's value (without any header name); empty when nobody is logged in.
  [[nodiscard]] std::string Token() const ORRIN_EXCLUDES(mutex_);
  // The token as the header line calls send; empty without a token.
  [[nodiscard]] std::string TokenLine() const ORRIN_EXCLUDES(mutex_);
  [[nodiscard]] std::string Pubkey() const ORRIN_EXCLUDES(mutex_);
  void SetPubkey(const std::string& pubkey) ORRIN_EXCLUDES(mutex_);
  [[nodiscard]] std::string StatsUrl() const ORRIN_EXCLUDES(mutex_);
  void SetStatsUrl(const std::string& url) ORRIN_EXCLUDES(mutex_);
  [[nodiscard]] std::wstring PackageUrl() const ORRIN_EXCLUDES(mutex_);
  void SetPackageUrl(const std::wstring& url) ORRIN_EXCLUDES(mutex_);
  [[nodiscard]] std::wstring SettingsPath() const ORRIN_EXCLUDES(mutex_);
  void SetSettingsPath(const std::wstring& path) ORRIN_EXCLUDES(mutex_);

  // Forgets the user: every user field, the logged-in flag and the token. The server key and the
  // statistic block stay.
  void ResetUserData() ORRIN_EXCLUDES(mutex_);
  // Fills the host's record from the session.
  void GetUserInfo(SdkUserInfo& out) const ORRIN_EXCLUDES(mutex_);
  // Logs the user out: forgets the user, stops the countdown and the heartbeat, deletes the cached
  // token file(s) and, when `notify` is set, tells the host through OnLogoutResult(true).
  void OnLogoutFinish(bool notify);

  // Reloads the token from the encrypted cache in the settings file and returns a copy. A missing
  // file, an empty value or one that does not decrypt gives an empty token.
  std::string GetTokenFromIni() ORRIN_EXCLUDES(mutex_);
  // Keeps the token `value` and rewrites the encrypted cache, which only the current user may
  // read. A failed write is logged; the token is still used.
  void UpdateToken(const std::string& value) ORRIN_EXCLUDES(mutex_);
  // A login step ended: marks the user logged in on success (starting the heartbeat outside the
  // downloader) and tells the host.
  void OnLoginFinish(bool success);
  // The server said the token has expired: tells the host, changes nothing.
  void OnTokenExpired();

  // Starts the deletion countdown for the user's pending deletion unless one runs.
  void StartDeleteAccountTimerThread();
  // Ends a running countdown: signals it and waits up to three seconds (not when called from the
  // countdown thread itself). Without a running countdown it does nothing.
  void StopDeleteAccountTimerThread();

  // Signals the heartbeat thread to end and waits for it up to half a second. The thread's stop
  // event stays set until the thread has ended; the next login gets a fresh one.
  void StopHeartbeat();
  // True while a heartbeat thread runs.
  [[nodiscard]] bool HeartbeatRunning();

  std::atomic<SessionMode> mode{SessionMode::Login};
  std::atomic<bool> loggedIn{false};
  std::atomic<bool> sdkInit{false};
  // The game package download of downloader mode: whether the installation completed, and the
  // bytes of the package on disk and in all (0 until known), written by the download worker and
  // read by the progress page.
  std::atomic<bool> downloadDone{false};
  std::atomic<uint64_t> downloadedBytes{0};
  std::atomic<uint64_t> totalBytes{0};
  DeleteCountdown countdown;  // counters only; the thread is the session's
  const std::wstring version;
  // Installed by the window layer: how the countdown's ticks and its completion reach the windows.
  std::atomic<CountdownListener> countdownListener{nullptr};

 private:
  CSessionMgr();
  void StartHeartbeat() ORRIN_EXCLUDES(mutex_);
  void StopHeartbeatLocked() ORRIN_REQUIRES(heartbeatMutex_);
  [[nodiscard]] bool Released() const ORRIN_EXCLUDES(mutex_);

  mutable platform::Mutex mutex_;
  SdkStatisticConfig statistic_ ORRIN_GUARDED_BY(mutex_){};
  QVRGameSDK::IQvrSdkListener* listener_ ORRIN_GUARDED_BY(mutex_) = nullptr;
  bool released_ ORRIN_GUARDED_BY(mutex_) = false;
  UserInfo user_ ORRIN_GUARDED_BY(mutex_);
  std::string token_ ORRIN_GUARDED_BY(mutex_);          // the value, without the header name
  std::string pubkey_ ORRIN_GUARDED_BY(mutex_);         // server key for password encryption; survives logout
  std::string statsUrl_ ORRIN_GUARDED_BY(mutex_);       // address of the statistics service
  std::wstring packageUrl_ ORRIN_GUARDED_BY(mutex_);    // where the full game package is fetched
  std::wstring settingsPath_ ORRIN_GUARDED_BY(mutex_);  // "Config.ini" beside the host executable

  // One listener call at a time, and OnReleased after the last of them.
  std::recursive_mutex listenerMutex_;

  // The current heartbeat thread and its stop event: a login, a logout and a release may run on
  // different threads.
  platform::Mutex heartbeatMutex_;
  std::unique_ptr<platform::WorkerThread> heartbeatThread_ ORRIN_GUARDED_BY(heartbeatMutex_);
  std::shared_ptr<platform::ManualResetEvent> heartbeatStop_ ORRIN_GUARDED_BY(heartbeatMutex_) =
      std::make_shared<platform::ManualResetEvent>();

  // The countdown thread and the stop event of the countdown it runs.
  platform::Mutex countdownMutex_;
  std::unique_ptr<platform::WorkerThread> countdownThread_ ORRIN_GUARDED_BY(countdownMutex_);
  std::shared_ptr<platform::ManualResetEvent> countdownStop_ ORRIN_GUARDED_BY(countdownMutex_);
};

}  // namespace orrin::session
