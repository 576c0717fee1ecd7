#include "session/CSessionMgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"

namespace orrin::session {

namespace {

constexpr std::string_view kAuthorizationPrefix = "authorization: ";
constexpr size_t kMaxNameChars = 62;
constexpr size_t kMaxTokenChars = 511;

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
