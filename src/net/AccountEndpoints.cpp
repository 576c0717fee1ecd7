// The account operations of the API client: registration, logins, the user record, e-mail codes,
// passwords and the account's deletion.

#include "base/CSdkLogger.h"
#include "net/CGameApi.h"
#include "net/EndpointTable.h"
#include "net/JsonReaders.h"
#include "net/UserObject.h"

namespace orrin::net {

namespace {

// A call counts as a success only when the exchange completed and the server's errno, written by
// Call, is 0.
bool Succeeded(const ApiOutcome& outcome, int32_t errnoValue) { return outcome.Completed() && errnoValue == 0; }

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

// Like every operation here, it returns whether the exchange completed, not whether the server
// accepted it; the caller reads errnoValue. Registration reads the user with
// DeleteTimestamp::Keep, while logins use Read.
bool CGameApi::NormalRegister(int32_t& errnoValue, CallToken& token, const std::string& username,
                              const std::string& password, UserInfo& user) {
  const ApiOutcome outcome =
      Call(endpoints::kNormalRegister, {{"username", username}, {"password", password}}, false, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    ReadUserObject(outcome.data, user, DeleteTimestamp::Keep);
  }
  // The detail text is built in every case; when the call failed, `user` is untouched and its
  // earlier id is logged.
  FinishCall(endpoints::kNormalRegister, outcome, errnoValue, ": userId=" + user.user_id);
  return outcome.Completed();
}

bool CGameApi::VisitorRegister(int32_t& errnoValue, CallToken& token, UserInfo& user) {
  const ApiOutcome outcome = Call(endpoints::kVisitorRegister, {}, false, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    ReadUserObject(outcome.data, user, DeleteTimestamp::Read);
  }
  FinishCall(endpoints::kVisitorRegister, outcome, errnoValue, ": userId=" + user.user_id);
  return outcome.Completed();
}

bool CGameApi::NormalLogin(int32_t& errnoValue, CallToken& token, const std::string& username,
                           const std::string& password, UserInfo& user) {
  const ApiOutcome outcome =
      Call(endpoints::kNormalLogin, {{"username", username}, {"password", password}}, false, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    ReadUserObject(outcome.data, user, DeleteTimestamp::Read);
  }
  FinishCall(
      endpoints::kNormalLogin, outcome, errnoValue,
      ": userId=" + user.user_id + ", age=" + std::to_string(user.age) + ", canPlay=" + TrueFalse(user.can_play));
  return outcome.Completed();
}

// No token is passed, so none is sent or captured.
bool CGameApi::PhoneCode(int32_t& errnoValue, std::string& captchaUrl, const std::string& phone,
                         const std::string& captchaKey, const std::string& captchaCode) {
  constexpr int32_t kCaptchaNeeded = 8100;
  const ApiOutcome outcome =
      Call(endpoints::kPhoneCode, {{"phone", phone}, {"captcha_key", captchaKey}, {"captcha_code", captchaCode}}, false,
           nullptr, errnoValue);
  // errno 8100 is an error answer that still carries data: the captcha address is read from it. On
  // any other result captchaUrl keeps its old value.
  if (outcome.Completed() && errnoValue == kCaptchaNeeded) {
    captchaUrl = JsonString(outcome.data, "captcha_url", "");
  }
  FinishCall(endpoints::kPhoneCode, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::PhoneLogin(int32_t& errnoValue, CallToken& token, const std::string& phone, const std::string& code,
                          const std::string& captchaKey, const std::string& captchaCode, const std::string& bind,
                          UserInfo& user) {
  // bind "0" logs in; any other value goes to the bind endpoint. The token is sent only for "1",
  // so "1" binds the phone to the logged-in account.
  const bool logsIn = bind == "0";
  const EndpointSpec& endpoint = logsIn ? endpoints::kPhoneLogin : endpoints::kPhoneBind;
  const ApiOutcome outcome = Call(
      endpoint,
      {{"phone", phone}, {"code", code}, {"captcha_key", captchaKey}, {"captcha_code", captchaCode}, {"bind", bind}},
      bind == "1", &token, errnoValue);
  // Binding only marks the phone as bound; only a login reads the user record from the answer.
  if (Succeeded(outcome, errnoValue)) {
    user.bind_phone = true;
    if (logsIn) {
      ReadUserObject(outcome.data, user, DeleteTimestamp::Read);
    }
  }
  FinishCall(endpoint, outcome, errnoValue, ": userId=" + user.user_id + ", bind=" + bind);
  return outcome.Completed();
}

bool CGameApi::RealAuthentication(int32_t& errnoValue, CallToken& token, const std::string& trueName,
                                  const std::string& idCard, UserInfo& user) {
  const ApiOutcome outcome =
      Call(endpoints::kRealAuthentication, {{"truename", trueName}, {"idcard", idCard}}, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    user.is_verified = true;
    // The age comes from a loosely read "age" (0 when absent) passed through PlausibleAge.
    user.age = PlausibleAge(JsonIntLoose(outcome.data, "age", 0));
  }
  FinishCall(endpoints::kRealAuthentication, outcome, errnoValue, ": age=" + std::to_string(user.age));
  return outcome.Completed();
}

bool CGameApi::AccountBind(int32_t& errnoValue, CallToken& token, const std::string& accountName,
                           const std::string& password) {
  const ApiOutcome outcome =
      Call(endpoints::kAccountBind, {{"account_name", accountName}, {"password", password}}, true, &token, errnoValue);
  FinishCall(endpoints::kAccountBind, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::GetUserInfo(int32_t& errnoValue, CallToken& token, UserInfo& user) {
  const ApiOutcome outcome = Call(endpoints::kGetUserInfo, {}, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    ReadUserObject(outcome.data, user, DeleteTimestamp::Read);
  }
  FinishCall(
      endpoints::kGetUserInfo, outcome, errnoValue,
      ": userId=" + user.user_id + ", verified=" + TrueFalse(user.is_verified) + ", age=" + std::to_string(user.age));
  return outcome.Completed();
}

// Only the "forget" type goes without a token; any other type sends it.
bool CGameApi::SendMailCode(int32_t& errnoValue, CallToken& token, const std::string& email, const std::string& type) {
  // Recovering a forgotten password happens logged out: no token goes with it.
  const ApiOutcome outcome =
      Call(endpoints::kSendMailCode, {{"email", email}, {"type", type}}, type != "forget", &token, errnoValue);
  FinishCall(endpoints::kSendMailCode, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::VerifyMailCode(int32_t& errnoValue, CallToken& token, const std::string& email,
                              const std::string& code) {
  // The type is fixed to "forget" and no token is sent, to match the logged-out recovery that
  // SendMailCode starts.
  const ApiOutcome outcome = Call(endpoints::kVerifyMailCode, {{"email", email}, {"code", code}, {"type", "forget"}},
                                  false, &token, errnoValue);
  FinishCall(endpoints::kVerifyMailCode, outcome, errnoValue, {});
  return outcome.Completed();
}

// Completes the recovery with the mailed code; like the other logged-out calls, it sends no token.
bool CGameApi::SetPassword(int32_t& errnoValue, CallToken& token, const std::string& accountName,
                           const std::string& password, const std::string& email, const std::string& code) {
  const ApiOutcome outcome =
      Call(endpoints::kSetPassword,
           {{"email", email}, {"code", code}, {"account_name", accountName}, {"password", password}}, false, &token,
           errnoValue);
  FinishCall(endpoints::kSetPassword, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::BindMail(int32_t& errnoValue, CallToken& token, const std::string& email, const std::string& code,
                        UserInfo& user) {
  const ApiOutcome outcome = Call(endpoints::kBindMail, {{"email", email}, {"code", code}}, true, &token, errnoValue);
  // The address is stored locally only after the server accepts the code.
  if (Succeeded(outcome, errnoValue)) {
    user.user_email = email;
  }
  FinishCall(endpoints::kBindMail, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::ChangePassword(int32_t& errnoValue, CallToken& token, const std::string& oldPassword,
                              const std::string& newPassword) {
  const ApiOutcome outcome =
      Call(endpoints::kChangePassword, {{"old_password", oldPassword}, {"new_password", newPassword}}, true, &token,
           errnoValue);
  FinishCall(endpoints::kChangePassword, outcome, errnoValue, {});
  return outcome.Completed();
}

bool CGameApi::DeleteAccount(int32_t& errnoValue, CallToken& token, UserInfo& user) {
  const ApiOutcome outcome = Call(endpoints::kDeleteAccount, {}, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    // The answer's "delete_timestamp" is stored, or 0 when it is absent.
    user.delete_timestamp = JsonInt64(outcome.data, "delete_timestamp", 0);
  }
  FinishCall(endpoints::kDeleteAccount, outcome, errnoValue,
             ": deleteTimestamp=" + std::to_string(user.delete_timestamp));
  return outcome.Completed();
}

bool CGameApi::UnDeleteAccount(int32_t& errnoValue, CallToken& token, UserInfo& user) {
  const ApiOutcome outcome = Call(endpoints::kUnDeleteAccount, {}, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    // Restoring the account clears the local timestamp without reading the answer.
    user.delete_timestamp = 0;
  }
  FinishCall(endpoints::kUnDeleteAccount, outcome, errnoValue, {});
  return outcome.Completed();
}

}  // namespace orrin::net
