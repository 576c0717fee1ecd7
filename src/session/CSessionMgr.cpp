#include "session/CSessionMgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/RsaCrypto.h"
#include "net/TokenKeyPair.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"
#include "session/Heartbeat.h"

namespace orrin::session {

namespace {

constexpr std::string_view kAuthorizationPrefix = "authorization: ";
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

CSessionMgr::CSessionMgr() { ResetUserData(); }

void CSessionMgr::ResetUserData() {
  user = UserInfo{};
  loggedIn = false;
  token.clear();
}

std::string StripAuthorizationPrefix(const std::string& token) {
  if (token.size() < kAuthorizationPrefix.size()) {
    return token;
  }
  const bool hasPrefix = std::equal(kAuthorizationPrefix.begin(), kAuthorizationPrefix.end(), token.begin(),
                                    [](char expected, char actual) {
                                      return expected == static_cast<char>(std::tolower(static_cast<unsigned char>(actual)));
                                    });
  return hasPrefix ? token.substr(kAuthorizationPrefix.size()) : token;
}

void CSessionMgr::GetUserInfo(SdkUserInfo& out) const {
  const std::u16string userId = base::Utf8ToUtf16(user.user_id);
  const std::u16string userName = base::Utf8ToUtf16(user.username);
  base::CopyToFixedField(out.userId, std::size(out.userId), userId, kMaxNameChars);
  base::CopyToFixedField(out.userName, std::size(out.userName), userName, kMaxNameChars);

  const std::string bareToken = StripAuthorizationPrefix(token);
  const size_t tokenLength = std::min(bareToken.size(), kMaxTokenChars);
  std::memcpy(out.token, bareToken.data(), tokenLength);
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

}  // namespace orrin::session

namespace orrin::session {

void CSessionMgr::OnLogoutFinish(bool notify) {
  SDK_LOG_INFO("OnLogoutFinish: bStopDelTimerThread=%s", "true");
  ResetUserData();
  StopDeleteAccountTimerThread();
  StopHeartbeat();
  const std::string settingsFile = base::WideToUtf8(settingsPath);
  platform::DeleteFileIfExists(settingsFile);
  if (mode != SessionMode::Downloader && !settingsFile.empty()) {
    // The launcher keeps its own settings one folder above the game; a logout outside the
    // downloader clears the token cached there as well.
    platform::DeleteFileIfExists(platform::FolderOf(settingsFile) + "../Config.ini");
  }
  if (notify && listener != nullptr) {
    listener->OnLogoutResult(true);
  }
}

}  // namespace orrin::session

namespace orrin::session {

std::string CSessionMgr::GetTokenFromIni() {
  token.clear();
  const std::string path = base::WideToUtf8(settingsPath);
  if (platform::PathExists(path)) {
    const std::string cached =
        base::CutUtf8(platform::ReadProfileString(path, kTokenSection, kTokenKey), kMaxCachedTokenChars);
    if (!cached.empty()) {
      token = net::RsaDecryptBase64(net::LoadTokenKeys().privatePem, cached);
    }
  }
  SDK_LOG_INFO("GetTokenFromIni: token loaded, empty=%s", token.empty() ? "yes" : "no");
  return token;
}

void CSessionMgr::UpdateToken(const std::string& newToken) {
  token = newToken;
  const std::string encrypted = net::RsaEncryptBase64(net::LoadTokenKeys().publicPem, token);
  const bool written = platform::WriteProfileString(base::WideToUtf8(settingsPath), kTokenSection, kTokenKey,
                                                    encrypted, platform::FileAccess::Private);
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
  if (listener != nullptr) {
    listener->OnLoginResult(success);
  }
}

void CSessionMgr::StartHeartbeat() {
  std::lock_guard guard(heartbeatMutex_);
  // A second login replaces the running heartbeat instead of adding one.
  if (heartbeatThread && !heartbeatThread->HasEnded()) {
    StopHeartbeatLocked();
  }
  heartbeatStop = std::make_shared<platform::ManualResetEvent>();
  SDK_LOG_INFO("Starting heartbeat thread");
  heartbeatThread = platform::WorkerThread::Start([stop = heartbeatStop] { HeartbeatProc(stop); });
  if (!heartbeatThread) {
    SDK_LOG_ERROR("Failed to start the heartbeat thread");
  }
}

void CSessionMgr::StopHeartbeat() {
  std::lock_guard guard(heartbeatMutex_);
  StopHeartbeatLocked();
}

void CSessionMgr::StopHeartbeatLocked() {
  SDK_LOG_INFO("Stopping heartbeat thread");
  const std::shared_ptr<platform::ManualResetEvent> stop = heartbeatStop;
  stop->Set();
  if (heartbeatThread && !heartbeatThread->IsCurrentThread()) {
    heartbeatThread->WaitForEnd(platform::Millis{500});
  }
  if (!heartbeatThread || heartbeatThread->HasEnded()) {
    stop->Reset();  // nothing left to stop: the event may serve again
  } else {
    // The thread is still inside a server call: its event stays set so it ends when the call
    // returns, and the next login starts with a fresh event.
    heartbeatStop = std::make_shared<platform::ManualResetEvent>();
  }
}

void CSessionMgr::OnTokenExpired() {
  SDK_LOG_WARN("OnTokenExpired: token has expired, notifying listener");
  if (listener != nullptr) {
    listener->OnTokenInvalid();
  }
}

}  // namespace orrin::session
