#include "session/CSessionMgr.h"

#include <algorithm>
#include <cstring>

#include "base/CSdkLogger.h"
#include "base/SdkVersion.h"
#include "base/Text.h"
#include "net/RsaCrypto.h"
#include "net/TokenHeader.h"
#include "net/TokenKeyPair.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"
#include "session/Heartbeat.h"

namespace orrin::session {

namespace {

constexpr size_t kMaxNameChars = 62;
constexpr size_t kMaxTokenChars = 511;
constexpr size_t kMaxCachedTokenChars = 4094;  // what a read into the 4096-character buffer returns
constexpr const char* kTokenSection = "USER_INFO";
constexpr const char* kTokenKey = "token";

const char* YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

CSessionMgr& CSessionMgr::Instance() {
  // A function-local static gives the double-checked, fenced creation under a lock.
  static CSessionMgr* session = new CSessionMgr();  // never freed: threads may outlive the host's calls
  return *session;
}

CSessionMgr::CSessionMgr() : version(base::kSdkVersion) { ResetUserData(); }

void CSessionMgr::AttachHost(QVRGameSDK::IQvrSdkListener* listener) {
  platform::MutexLock lock(mutex_);
  listener_ = listener;
  released_ = false;
}

bool CSessionMgr::Released() const {
  platform::MutexLock lock(mutex_);
  return released_;
}

void CSessionMgr::ReleaseHost() {
  QVRGameSDK::IQvrSdkListener* listener = nullptr;
  {
    // Under the heartbeat lock, so that a login finishing at this moment either started its
    // heartbeat before (and it is stopped here) or sees the release and starts none.
    platform::MutexLock heartbeat(heartbeatMutex_);
    {
      platform::MutexLock lock(mutex_);
      released_ = true;
      listener = listener_;
    }
    StopHeartbeatLocked();
  }
  std::lock_guard calls(listenerMutex_);  // a listener call in progress ends first
  if (listener != nullptr) {
    listener->OnReleased();
  }
}

void CSessionMgr::NotifyHost(const std::function<void(QVRGameSDK::IQvrSdkListener&)>& call) {
  std::lock_guard calls(listenerMutex_);
  QVRGameSDK::IQvrSdkListener* listener = nullptr;
  {
    platform::MutexLock lock(mutex_);
    if (released_) {
      return;
    }
    listener = listener_;
  }
  if (listener != nullptr) {
    call(*listener);
  }
}

SdkStatisticConfig CSessionMgr::Statistic() const {
  platform::MutexLock lock(mutex_);
  return statistic_;
}

void CSessionMgr::SetStatistic(const SdkStatisticConfig& statistic) {
  platform::MutexLock lock(mutex_);
  statistic_ = statistic;
}

UserInfo CSessionMgr::User() const {
  platform::MutexLock lock(mutex_);
  return user_;
}

void CSessionMgr::SetUser(const UserInfo& user) {
  platform::MutexLock lock(mutex_);
  user_ = user;
}

void CSessionMgr::EditUser(const std::function<void(UserInfo&)>& edit) {
  platform::MutexLock lock(mutex_);
  edit(user_);
}

std::string CSessionMgr::Token() const {
  platform::MutexLock lock(mutex_);
  return token_;
}

std::string CSessionMgr::TokenLine() const { return net::TokenHeaderLine(Token()); }

std::string CSessionMgr::Pubkey() const {
  platform::MutexLock lock(mutex_);
  return pubkey_;
}

void CSessionMgr::SetPubkey(const std::string& pubkey) {
  platform::MutexLock lock(mutex_);
  pubkey_ = pubkey;
}

std::string CSessionMgr::StatsUrl() const {
  platform::MutexLock lock(mutex_);
  return statsUrl_;
}

void CSessionMgr::SetStatsUrl(const std::string& url) {
  platform::MutexLock lock(mutex_);
  statsUrl_ = url;
}

std::wstring CSessionMgr::PackageUrl() const {
  platform::MutexLock lock(mutex_);
  return packageUrl_;
}

void CSessionMgr::SetPackageUrl(const std::wstring& url) {
  platform::MutexLock lock(mutex_);
  packageUrl_ = url;
}

std::wstring CSessionMgr::SettingsPath() const {
  platform::MutexLock lock(mutex_);
  return settingsPath_;
}

void CSessionMgr::SetSettingsPath(const std::wstring& path) {
  platform::MutexLock lock(mutex_);
  settingsPath_ = path;
}

void CSessionMgr::ResetUserData() {
  platform::MutexLock lock(mutex_);
  user_ = UserInfo{};
  loggedIn = false;
  token_.clear();
}

void CSessionMgr::GetUserInfo(SdkUserInfo& out) const {
  UserInfo user;
  std::string token;
  {
    platform::MutexLock lock(mutex_);
    user = user_;
    token = token_;
  }
  const std::u16string userId = base::Utf8ToUtf16(user.user_id);
  const std::u16string userName = base::Utf8ToUtf16(user.username);
  base::CopyToFixedField(out.userId, std::size(out.userId), userId, kMaxNameChars);
  base::CopyToFixedField(out.userName, std::size(out.userName), userName, kMaxNameChars);

  const size_t tokenLength = std::min(token.size(), kMaxTokenChars);
  std::memcpy(out.token, token.data(), tokenLength);
  out.token[tokenLength] = '\0';

  out.age = static_cast<uint32_t>(user.age);
  out.canPlay = user.can_play;
  out.verified = user.is_verified;
  out.login = loggedIn.load();
  out.sdkInit = sdkInit.load();
  SDK_LOG_INFO("GetUserInfo: userId=%s, userName=%s, age=%u, canPlay=%s, verified=%s, login=%s, sdkInit=%s",
               user.user_id.c_str(), user.username.c_str(), out.age, YesNo(out.canPlay), YesNo(out.verified),
               YesNo(out.login), YesNo(out.sdkInit));
}

void CSessionMgr::OnLogoutFinish(bool notify) {
  SDK_LOG_INFO("OnLogoutFinish: bStopDelTimerThread=%s", "true");
  ResetUserData();
  StopDeleteAccountTimerThread();
  StopHeartbeat();
  const std::string settingsFile = base::WideToUtf8(SettingsPath());
  platform::DeleteFileIfExists(settingsFile);
  if (mode != SessionMode::Downloader && !settingsFile.empty()) {
    // The launcher keeps its own settings one folder above the game; a logout outside the
    // downloader clears the token cached there as well.
    platform::DeleteFileIfExists(platform::FolderOf(settingsFile) + "../Config.ini");
  }
  if (notify) {
    NotifyHost([](QVRGameSDK::IQvrSdkListener& listener) { listener.OnLogoutResult(true); });
  }
}

std::string CSessionMgr::GetTokenFromIni() {
  const std::string path = base::WideToUtf8(SettingsPath());
  std::string token;
  if (platform::PathExists(path)) {
    const std::string cached =
        base::CutUtf8(platform::ReadProfileString(path, kTokenSection, kTokenKey), kMaxCachedTokenChars);
    if (!cached.empty()) {
      // The cache holds the whole header line; anything else is not a token of ours.
      const std::string line = net::RsaDecryptBase64(net::LoadTokenKeys().privatePem, cached);
      token = net::TokenValueOfLine(line).value_or("");
      if (token.empty()) {
        // Written under another key (another user's or machine's copy, a replaced key file) or
        // damaged: the player simply logs in once more, and that login caches a token anew.
        SDK_LOG_INFO("GetTokenFromIni: the cached token does not decrypt with this user's key; a new login is needed");
      }
    }
  }
  {
    platform::MutexLock lock(mutex_);
    token_ = token;
  }
  SDK_LOG_INFO("GetTokenFromIni: token loaded, empty=%s", token.empty() ? "yes" : "no");
  return token;
}

void CSessionMgr::UpdateToken(const std::string& value) {
  std::wstring settingsPath;
  {
    platform::MutexLock lock(mutex_);
    token_ = value;
    settingsPath = settingsPath_;
  }
  const std::string encrypted = net::RsaEncryptBase64(net::LoadTokenKeys().publicPem, net::TokenHeaderLine(value));
  const bool written = platform::WriteProfileString(base::WideToUtf8(settingsPath), kTokenSection, kTokenKey, encrypted,
                                                    platform::FileAccess::Private);
  SDK_LOG_INFO("UpdateToken: token saved to ini, result=%s", written ? "ok" : "fail");
}

void CSessionMgr::OnLoginFinish(bool success) {
  SDK_LOG_INFO("OnLoginFinish: success=%s", success ? "true" : "false");
  if (success) {
    SDK_LOG_INFO("Login successful, starting heartbeat thread");
    loggedIn = true;
    if (mode != SessionMode::Downloader) {
      StartHeartbeat();
    }
  } else {
    SDK_LOG_ERROR("Login failed");
  }
  NotifyHost([success](QVRGameSDK::IQvrSdkListener& listener) { listener.OnLoginResult(success); });
}

void CSessionMgr::StartHeartbeat() {
  platform::MutexLock guard(heartbeatMutex_);
  if (Released()) {
    SDK_LOG_WARN("The library has been released: no heartbeat is started");
    return;
  }
  // A second login replaces the running heartbeat instead of adding one.
  if (heartbeatThread_ && !heartbeatThread_->HasEnded()) {
    StopHeartbeatLocked();
  }
  heartbeatStop_ = std::make_shared<platform::ManualResetEvent>();
  SDK_LOG_INFO("Starting heartbeat thread");
  heartbeatThread_ = platform::WorkerThread::Start([stop = heartbeatStop_] { HeartbeatProc(stop); });
  if (!heartbeatThread_) {
    SDK_LOG_ERROR("Failed to start the heartbeat thread");
  }
}

void CSessionMgr::StopHeartbeat() {
  platform::MutexLock guard(heartbeatMutex_);
  StopHeartbeatLocked();
}

bool CSessionMgr::HeartbeatRunning() {
  platform::MutexLock guard(heartbeatMutex_);
  return heartbeatThread_ && !heartbeatThread_->HasEnded();
}

void CSessionMgr::StopHeartbeatLocked() {
  SDK_LOG_INFO("Stopping heartbeat thread");
  const std::shared_ptr<platform::ManualResetEvent> stop = heartbeatStop_;
  stop->Set();
  if (heartbeatThread_ && !heartbeatThread_->IsCurrentThread()) {
    heartbeatThread_->WaitForEnd(platform::Millis{500});
  }
  if (!heartbeatThread_ || heartbeatThread_->HasEnded()) {
    stop->Reset();  // nothing left to stop: the event may serve again
  } else {
    // The thread is still inside a server call: its event stays set so it ends when the call
    // returns, and the next login starts with a fresh event.
    heartbeatStop_ = std::make_shared<platform::ManualResetEvent>();
  }
}

void CSessionMgr::OnTokenExpired() {
  SDK_LOG_WARN("OnTokenExpired: token has expired, notifying listener");
  NotifyHost([](QVRGameSDK::IQvrSdkListener& listener) { listener.OnTokenInvalid(); });
}

void CSessionMgr::StartDeleteAccountTimerThread() {
  platform::MutexLock guard(countdownMutex_);
  if (countdown.running) {
    return;
  }
  const int64_t deadline = User().delete_timestamp;
  SDK_LOG_INFO("StartDeleteAccountTimerThread: delete_timestamp=%lld", static_cast<long long>(deadline));
  if (countdownThread_ && countdownThread_->WaitForEnd(platform::Millis{0})) {
    countdownThread_.reset();  // the last countdown has ended: it is joined before the next starts
  }
  countdown.running = true;
  // A fresh stop event for every countdown: a stop aimed at an earlier one cannot end this one.
  countdownStop_ = std::make_shared<platform::ManualResetEvent>();
  countdownThread_ = platform::WorkerThread::Start(
      [this, deadline, stop = countdownStop_] { DeleteAccountTimerProc(countdown, deadline, stop); });
  if (!countdownThread_) {
    countdown.running = false;
    SDK_LOG_ERROR("Failed to start the deletion countdown thread");
  }
}

void CSessionMgr::StopDeleteAccountTimerThread() {
  constexpr platform::Millis kCountdownStopWait{3000};
  platform::MutexLock guard(countdownMutex_);
  if (!countdownThread_) {
    return;
  }
  if (countdownThread_->IsCurrentThread()) {
    return;  // the countdown's own logout: it is ending already
  }
  // A countdown that already ran out is only joined: its stop event belongs to it alone, so
  // nothing is left set for the next one.
  if (!countdownThread_->HasEnded()) {
    countdownStop_->Set();
  }
  if (countdownThread_->WaitForEnd(kCountdownStopWait)) {
    countdownThread_.reset();
  }
}

}  // namespace orrin::session
