// Phone login: "/third/sendsmscode" sends a 6-digit code to a phone (after a few codes within a
// short time only with a picture captcha: errno 8100 hands out a "captcha_url" on this server whose
// "key" parameter names the captcha), "/third/smsLogin" logs in with the code (creating the account
// of a new phone) or, with bind "1", attaches the phone to the caller's account. The captcha
// picture itself is served at kCaptchaPath; every fetch draws a new text for the key.

#include "CaptchaImage.h"
#include "RandomText.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"
#include "store/CaptchaTable.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace orrin::accountserver {
namespace {

constexpr const char* kSmsChannel = "sms";
constexpr const char* kLoginPurpose = "login";
constexpr size_t kPhoneDigits = 11;
constexpr size_t kCaptchaKeyBytes = 16;
constexpr size_t kCaptchaLength = 4;
// Without the look-alikes 0/O/Q, 1/I, 8/B and S/Z.
constexpr std::string_view kCaptchaAlphabet = "2345679ACDEFGHJKLMNPRTUVWXY";
constexpr int kDefaultCaptchaWidth = 262;
constexpr int kDefaultCaptchaHeight = 80;

// A mainland mobile number: 11 digits starting with 1.
bool IsPhoneNumber(std::string_view text) {
  return text.size() == kPhoneDigits && text.front() == '1' &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

ApiAnswer NewCaptcha(ServerContext& context) {
  const TimePoint now = context.Now();
  const std::string key = RandomHex(kCaptchaKeyBytes);
  if (!CaptchaTable(context.store)
           .Create(key, RandomText(kCaptchaLength, kCaptchaAlphabet), now, now + context.settings.captchaLifetime)) {
    return ApiAnswer::Error(errors::kFailure);
  }
  Json::Value data(Json::objectValue);
  data["captcha_url"] = context.baseUrl + kCaptchaPath + "?key=" + key;
  return ApiAnswer::Error(errors::kCaptchaRequired, std::move(data));
}

// Nothing when the phone may get a code now; otherwise the answer that refuses it: a new captcha
// (8100) when none or an unknown one was given, 8200 for a wrong answer.
std::optional<ApiAnswer> CaptchaRefusal(std::string_view phone, std::string_view key, std::string_view answer,
                                        ServerContext& context) {
  const TimePoint now = context.Now();
  const int recent = CodeTable(context.store).CountSince(kSmsChannel, phone, now - context.settings.smsCaptchaWindow);
  if (recent < context.settings.smsCodesBeforeCaptcha) return std::nullopt;
  if (key.empty()) return NewCaptcha(context);
  switch (CaptchaTable(context.store).Take(key, answer, now)) {
    case CaptchaCheck::Passed:
      return std::nullopt;
    case CaptchaCheck::Wrong:
      return ApiAnswer::Error(errors::kCaptchaWrong);
    case CaptchaCheck::Unknown:
      break;
  }
  return NewCaptcha(context);
}

ApiAnswer SendSmsCode(const ApiRequest& request, ServerContext& context) {
  const auto phone = request.Field("phone");
  const auto key = request.Field("captcha_key");
  const auto answer = request.Field("captcha_code");
  if (!phone || !key || !answer) return ApiAnswer::Error(errors::kMissingParameters);
  if (!IsPhoneNumber(*phone)) return ApiAnswer::Error(errors::kParameterFormat);
  if (auto refusal = CaptchaRefusal(*phone, *key, *answer, context)) return std::move(*refusal);
  if (!SendCode({kSmsChannel, std::string(*phone), kLoginPurpose, std::nullopt}, context)) {
    return ApiAnswer::Error(errors::kSmsNotSent);
  }
  return Done();
}

ApiAnswer LoginByPhone(std::string_view phone, ServerContext& context) {
  AccountTable accounts(context.store);
  const TimePoint now = context.Now();
  if (const auto existing = accounts.FindBy(AccountKey::Phone, phone, now)) return LoggedIn(*existing, false, context);
  const auto created = accounts.Create({.phone = std::string(phone)}, now);
  if (!created) return ApiAnswer::Error(errors::kRegistrationFailed);
  return LoggedIn(*created, true, context);
}

// 0 when the phone can be attached to the caller's account.
int PhoneBindRefusal(const Account& caller, std::string_view phone, ServerContext& context) {
  if (!caller.phone.empty()) return errors::kAlreadyBound;
  if (AccountTable(context.store).FindBy(AccountKey::Phone, phone, context.Now())) return errors::kBindTargetTaken;
  return errors::kSuccess;
}

ApiAnswer BindPhone(const Account& caller, std::string_view phone, ServerContext& context) {
  AccountTable accounts(context.store);
  if (!accounts.SetBinding(caller.id, AccountKey::Phone, phone)) return ApiAnswer::Error(errors::kBindTargetTaken);
  const auto updated = accounts.FindById(caller.id, context.Now());
  if (!updated) return ApiAnswer::Error(errors::kTokenExpired);
  return UserAnswer(*updated, context);
}

// The code is checked last, so that a refused binding does not use it up.
ApiAnswer SmsLogin(const ApiRequest& request, ServerContext& context) {
  const auto phone = request.Field("phone");
  const auto code = request.Field("code");
  const auto bind = request.Field("bind");
  if (!phone || !code || !bind || !request.Field("captcha_key") || !request.Field("captcha_code")) {
    return ApiAnswer::Error(errors::kMissingParameters);
  }
  if ((*bind != "0" && *bind != "1") || !IsPhoneNumber(*phone)) return ApiAnswer::Error(errors::kParameterFormat);
  std::optional<Account> caller;
  if (*bind == "1") {
    auto authenticated = Authenticate(request, context);
    if (!authenticated) return ApiAnswer::Error(authenticated.Error());
    if (const int refusal = PhoneBindRefusal(*authenticated, *phone, context)) return ApiAnswer::Error(refusal);
    caller = std::move(*authenticated);
  }
  const CodeKey key{kSmsChannel, std::string(*phone), kLoginPurpose, std::nullopt};
  if (CheckCode(key, *code, true, context) != CodeCheck::Passed) return ApiAnswer::Error(errors::kPasswordWrong);
  return caller ? BindPhone(*caller, *phone, context) : LoginByPhone(*phone, context);
}

int IntParameter(const httplib::Request& http, const char* name, int fallback) {
  const std::string text = http.get_param_value(name);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

void ServeCaptcha(const IncomingRequest& request, httplib::Response& response, ServerContext& context) {
  const std::string text = RandomText(kCaptchaLength, kCaptchaAlphabet);
  if (!CaptchaTable(context.store).ReplaceAnswer(request.http.get_param_value("key"), text, context.Now())) {
    response.status = 404;
    response.set_content("no such captcha", "text/plain");
    return;
  }
  const std::string png = RenderCaptchaPng(text, IntParameter(request.http, "width", kDefaultCaptchaWidth),
                                           IntParameter(request.http, "height", kDefaultCaptchaHeight));
  if (png.empty()) {
    response.status = 500;
    return;
  }
  response.set_header("Cache-Control", "no-store");
  response.set_content(png, "image/png");
}

}  // namespace

void RegisterPhoneEndpoints(Router& router, ServerContext& context) {
  AddApi(router, context, "/third/sendsmscode", SendSmsCode);
  AddApi(router, context, "/third/smsLogin", SmsLogin);
  router.AddRaw(kCaptchaPath, [&context](const IncomingRequest& request, httplib::Response& response) {
    ServeCaptcha(request, response, context);
  });
}

}  // namespace orrin::accountserver
