/*
 * Adapts the API client's account calls to the session: each call gets the session's current
 * token, and afterwards any token the answer carried is stored and an expired one reported,
 * whether or not the call completed. Calls that return a user record work on a copy of the
 * session's record and store it only when the call completed with errno 0, so a failed or refused
 * call leaves the session's record as it was. The few calls that need no token pass straight
 * through, as do the downloads and the web login URLs.
 */
#include "session/SessionApi.h"

#include "session/CSessionMgr.h"

namespace orrin::session {

namespace {

// Short access to the two singletons every call below uses.
net::CGameApi& Api() { return net::CGameApi::Instance(); }
CSessionMgr& Session() { return CSessionMgr::Instance(); }

net::CallToken SessionToken() {
  // Only the outgoing token is set here; ApplyToken reads the captured and expired fields once the
  // call returns.
  net::CallToken token;
  token.sent = Session().Token();
  return token;
}

// Keeps a token the answer handed out and tells the host about an expired one.
void ApplyToken(const net::CallToken& token) {
  // An empty captured token means the answer carried none, and the session keeps its current one.
  if (!token.captured.empty()) {
    Session().UpdateToken(token.captured);
  }
  // Checked after any new token is stored, so when one answer carries both, storing comes first.
  if (token.expired) {
    Session().OnTokenExpired();
  }
}

// Runs `call` with the session's token and a copy of its user record, then applies both: the user
// record is stored when the call completed with errno 0.
template <typename Call>
bool WithUser(int32_t& errnoValue, Call call) {
  // Both are snapshots taken before the exchange, so no session lock is held while it runs.
  net::CallToken token = SessionToken();
  UserInfo user = Session().User();
  // The lambda writes errnoValue through the caller's own reference, which is why the next lines
  // can read it.
  const bool completed = call(token, user);
  ApplyToken(token);
  // A completed call with a non-zero errno is a refused request and its user fields are dropped:
  // errno 0 stores the record, errno 3100 does not.
  if (completed && errnoValue == 0) {
    Session().SetUser(user);
  }
  return completed;
}

template <typename Call>
bool WithToken(Call call) {
  // Like WithUser, for answers without a user record; errnoValue stays as the call left it.
  net::CallToken token = SessionToken();
  const bool completed = call(token);
  ApplyToken(token);
  return completed;
}

}  // namespace

SessionApi& SessionApi::Instance() {
  // A function-local static, created on the first call; the language makes that creation
  // thread-safe.
  static SessionApi api;
  return api;
}

bool SessionApi::SDKInit(int32_t& errnoValue) {
  std::string statsUrl;
  // The statistics address is stored only from a completed answer with errno 0; otherwise the
  // session keeps its previous one.
  const bool completed = Api().SDKInit(errnoValue, statsUrl);
  if (completed && errnoValue == 0) {
    Session().SetStatsUrl(statsUrl);
  }
  return completed;
}

bool SessionApi::GetPublicKey(int32_t& errnoValue) {
  std::string pubkey;
  const bool completed = Api().GetPublicKey(errnoValue, pubkey);
  // The password key follows the same rule: a refused answer leaves the stored key unchanged.
  if (completed && errnoValue == 0) {
    Session().SetPubkey(pubkey);
  }
  return completed;
}

bool SessionApi::NormalRegister(int32_t& errnoValue, const std::string& username, const std::string& password) {
  // Registration, the logins and the other user-record calls go through WithUser, so each
  // successful one replaces the session's user record.
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().NormalRegister(errnoValue, token, username, password, user);
  });
}

bool SessionApi::VisitorRegister(int32_t& errnoValue) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().VisitorRegister(errnoValue, token, user);
  });
}

bool SessionApi::NormalLogin(int32_t& errnoValue, const std::string& username, const std::string& password) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().NormalLogin(errnoValue, token, username, password, user);
  });
}

bool SessionApi::PhoneCode(int32_t& errnoValue, std::string& captchaUrl, const std::string& phone,
                           const std::string& captchaKey, const std::string& captchaCode) {
  // Sent without the session's token and changes nothing in the session; captchaUrl is an output
  // of the client call.
  return Api().PhoneCode(errnoValue, captchaUrl, phone, captchaKey, captchaCode);
}

bool SessionApi::PhoneLogin(int32_t& errnoValue, const std::string& phone, const std::string& code,
                            const std::string& captchaKey, const std::string& captchaCode, const std::string& bind) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().PhoneLogin(errnoValue, token, phone, code, captchaKey, captchaCode, bind, user);
  });
}

bool SessionApi::RealAuthentication(int32_t& errnoValue, const std::string& trueName, const std::string& idCard) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().RealAuthentication(errnoValue, token, trueName, idCard, user);
  });
}

bool SessionApi::AccountBind(int32_t& errnoValue, const std::string& accountName, const std::string& password) {
  // Goes through WithToken, so the session's user record is not refreshed here; GetUserInfo does
  // that.
  return WithToken([&](net::CallToken& token) { return Api().AccountBind(errnoValue, token, accountName, password); });
}

bool SessionApi::GetUserInfo(int32_t& errnoValue) {
  return WithUser(errnoValue,
                  [&](net::CallToken& token, UserInfo& user) { return Api().GetUserInfo(errnoValue, token, user); });
}

bool SessionApi::SendMailCode(int32_t& errnoValue, const std::string& email, const std::string& type) {
  return WithToken([&](net::CallToken& token) { return Api().SendMailCode(errnoValue, token, email, type); });
}

bool SessionApi::VerifyMailCode(int32_t& errnoValue, const std::string& email, const std::string& code) {
  return WithToken([&](net::CallToken& token) { return Api().VerifyMailCode(errnoValue, token, email, code); });
}

bool SessionApi::SetPassword(int32_t& errnoValue, const std::string& accountName, const std::string& password,
                             const std::string& email, const std::string& code) {
  return WithToken(
      [&](net::CallToken& token) { return Api().SetPassword(errnoValue, token, accountName, password, email, code); });
}

bool SessionApi::BindMail(int32_t& errnoValue, const std::string& email, const std::string& code) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().BindMail(errnoValue, token, email, code, user);
  });
}

bool SessionApi::ChangePassword(int32_t& errnoValue, const std::string& oldPassword, const std::string& newPassword) {
  return WithToken(
      [&](net::CallToken& token) { return Api().ChangePassword(errnoValue, token, oldPassword, newPassword); });
}

bool SessionApi::DeleteAccount(int32_t& errnoValue) {
  // Deletion and its reversal store the returned record like a login does, and RouteAfterLogin
  // reads delete_timestamp from that stored record.
  return WithUser(errnoValue,
                  [&](net::CallToken& token, UserInfo& user) { return Api().DeleteAccount(errnoValue, token, user); });
}

bool SessionApi::UnDeleteAccount(int32_t& errnoValue) {
  return WithUser(errnoValue, [&](net::CallToken& token, UserInfo& user) {
    return Api().UnDeleteAccount(errnoValue, token, user);
  });
}

bool SessionApi::Holidays(int32_t& errnoValue, const std::string& year, std::vector<std::string>& holidays) {
  return WithToken([&](net::CallToken& token) { return Api().Holidays(errnoValue, token, year, holidays); });
}

bool SessionApi::SendHeartBeat(int32_t& errnoValue) {
  // The token state is applied before this returns, so the heartbeat loop checks errnoValue only
  // after an expired token has been reported.
  return WithToken([&](net::CallToken& token) { return Api().SendHeartBeat(errnoValue, token); });
}

bool SessionApi::IsInTimeRange(int32_t& errnoValue, const std::string& year, bool& inTimeRange) {
  // inTimeRange matters only when the call completed; the heartbeat ignores it otherwise.
  return WithToken([&](net::CallToken& token) { return Api().IsInTimeRange(errnoValue, token, year, inTimeRange); });
}

bool SessionApi::PaySDK(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                        const std::string& roleName, const std::string& productId, std::string& productName,
                        std::string& productPrice) {
  // Payments use the token only; product name, price and payment URL are outputs of the client
  // call.
  return WithToken([&](net::CallToken& token) {
    return Api().PaySDK(errnoValue, token, cpOrderId, roleId, roleName, productId, productName, productPrice);
  });
}

bool SessionApi::PayWechat(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                           const std::string& roleName, const std::string& productId, const std::string& paySource,
                           std::string& paymentUrl) {
  return WithToken([&](net::CallToken& token) {
    return Api().PayWechat(errnoValue, token, cpOrderId, roleId, roleName, productId, paySource, paymentUrl);
  });
}

bool SessionApi::PayAlipay(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                           const std::string& roleName, const std::string& productId, const std::string& paySource,
                           std::string& paymentUrl) {
  return WithToken([&](net::CallToken& token) {
    return Api().PayAlipay(errnoValue, token, cpOrderId, roleId, roleName, productId, paySource, paymentUrl);
  });
}

net::ApiOutcome SessionApi::Call(const net::EndpointSpec& endpoint, const net::FormFields& ownFields, bool sendToken,
                                 int32_t& errnoValue) {
  // The general form of WithToken: the token goes to the client by pointer, sendToken is passed
  // unchanged, and the answer's token state is applied in every case.
  net::CallToken token = SessionToken();
  net::ApiOutcome outcome = Api().Call(endpoint, ownFields, sendToken, &token, errnoValue);
  ApplyToken(token);
  return outcome;
}

bool SessionApi::DownloadToFile(const std::string& url, const std::wstring& path) {
  // Downloads and size probes use no token and change nothing in the session.
  return Api().DownloadToFile(url, path);
}

bool SessionApi::GetFileSize(const std::string& url, uint64_t& size, std::string* validator) {
  return Api().GetFileSize(url, size, validator);
}

bool SessionApi::DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                                      net::DownloadProgressSink sink, const std::atomic<bool>* stopRequested) {
  return Api().DownloadFilebyOffset(url, path, offset, context, sink, stopRequested);
}

bool SessionApi::DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                                      net::DownloadProgressSink sink, const std::atomic<bool>* stopRequested,
                                      net::PackageTransfer& package) {
  // This overload also passes the package transfer record through by reference.
  return Api().DownloadFilebyOffset(url, path, offset, context, sink, stopRequested, package);
}

// Both web login URLs are built by the client from bind alone.
std::string SessionApi::QQWebLoginUrl(const std::string& bind) const { return Api().QQWebLoginUrl(bind); }

std::string SessionApi::WeChatWebLoginUrl(const std::string& bind) const { return Api().WeChatWebLoginUrl(bind); }

}  // namespace orrin::session
