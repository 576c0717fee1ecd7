// E-mail codes and what they unlock: "/account/sendMailCode" sends a code for binding an address
// to the caller's account ("bind", token needed) or for resetting the password of the account the
// address is bound to ("forget"); "/account/verifyMailCode" checks a reset code without using it
// up; "/account/setPassword" resets the password with it (a login: new token); "/account/bindMail"
// binds the address with its code.

#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"

#include <algorithm>

namespace orrin::accountserver {
namespace {

constexpr const char* kEmailChannel = "email";
constexpr const char* kBindPurpose = "bind";
constexpr const char* kForgetPurpose = "forget";
// Addresses longer than 100 characters are refused.
constexpr size_t kMaxEmailLength = 100;

// One "@" with text before it, and a domain with a dot inside; no blanks or controls.
bool IsEmailAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (text.size() > kMaxEmailLength || at == 0 || at == std::string_view::npos) return false;
  const std::string_view domain = text.substr(at + 1);
  const size_t dot = domain.find('.');
  return domain.find('@') == std::string_view::npos && dot != std::string_view::npos && dot > 0 &&
         domain.back() != '.' &&
         std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Callers take any nonzero result as the refusal, so Passed maps to kSuccess. Values outside the
// listed enumerators fall through to kMailCodeWrong.
int MailCodeRefusal(CodeCheck check) {
  switch (check) {
    case CodeCheck::Passed:
      return errors::kSuccess;
    case CodeCheck::Wrong:
      return errors::kMailCodeWrong;
    case CodeCheck::Expired:
      return errors::kMailCodeExpired;
    case CodeCheck::TooManyTries:
      return errors::kMailCodeTries;
  }
  return errors::kMailCodeWrong;
}

// Purpose and account id are part of the key, so a bind code and a forget code for the same
// address are kept under different keys.
CodeKey MailCodeKey(std::string_view email, const char* purpose, int64_t accountId) {
  return {kEmailChannel, std::string(email), purpose, accountId};
}

// The code key for binding the address to the caller, or the refusal.
Refusable<CodeKey> BindCodeKey(const ApiRequest& request, std::string_view email, ServerContext& context) {
  // Authentication comes first, so a caller without a valid token is refused before the address is
  // looked at.
  const auto caller = Authenticate(request, context);
  if (!caller) return Refusable<CodeKey>::Refuse(caller.Error());
  if (!IsEmailAddress(email)) return Refusable<CodeKey>::Refuse(errors::kEmailFormat);
  if (caller->email == email) return Refusable<CodeKey>::Refuse(errors::kEmailAlreadyBound);
  // An address bound to any other account is refused as taken.
  if (AccountTable(context.store).FindBy(AccountKey::Email, email, context.Now())) {
    return Refusable<CodeKey>::Refuse(errors::kEmailTaken);
  }
  return MailCodeKey(email, kBindPurpose, caller->id);
}

// The code key for resetting the password of the address's account, or the refusal.
Refusable<CodeKey> ForgetCodeKey(std::string_view email, ServerContext& context) {
  // No format check happens here. SendCodeKey checks the format before calling, and VerifyMailCode
  // relies on the lookup alone, so an unknown or malformed address gives kAccountMissing.
  const auto owner = AccountTable(context.store).FindBy(AccountKey::Email, email, context.Now());
  if (!owner) return Refusable<CodeKey>::Refuse(errors::kAccountMissing);
  return MailCodeKey(email, kForgetPurpose, owner->id);
}

// The bind path checks the format inside BindCodeKey after authentication. Every other type
// reaching here is "forget", because SendMailCode filters the type first.
Refusable<CodeKey> SendCodeKey(const ApiRequest& request, std::string_view type, std::string_view email,
                               ServerContext& context) {
  if (type == kBindPurpose) return BindCodeKey(request, email, context);
  if (!IsEmailAddress(email)) return Refusable<CodeKey>::Refuse(errors::kEmailFormat);
  return ForgetCodeKey(email, context);
}

ApiAnswer SendMailCode(const ApiRequest& request, ServerContext& context) {
  const auto email = request.Field("email");
  const auto type = request.Field("type");
  if (!email || !type) return ApiAnswer::Error(errors::kMissingParameters);
  if (*type != kBindPurpose && *type != kForgetPurpose) return ApiAnswer::Error(errors::kParameterFormat);
  const auto key = SendCodeKey(request, *type, *email, context);
  if (!key) return ApiAnswer::Error(key.Error());
  if (!SendCode(*key, context)) return ApiAnswer::Error(errors::kMailCodeNotSent);
  return Done();
}

ApiAnswer VerifyMailCode(const ApiRequest& request, ServerContext& context) {
  const auto email = request.Field("email");
  const auto code = request.Field("code");
  const auto type = request.Field("type");
  if (!email || !code || !type) return ApiAnswer::Error(errors::kMissingParameters);
  if (*type != kForgetPurpose) return ApiAnswer::Error(errors::kParameterFormat);
  const auto key = ForgetCodeKey(*email, context);
  if (!key) return ApiAnswer::Error(key.Error());
  // false leaves the code unused, so the same code still works for /account/setPassword
  // afterwards.
  if (const int refusal = MailCodeRefusal(CheckCode(*key, *code, false, context))) {
    return ApiAnswer::Error(refusal);
  }
  return Done();
}

ApiAnswer SetPassword(const ApiRequest& request, ServerContext& context) {
  const auto email = request.Field("email");
  const auto code = request.Field("code");
  const auto name = request.Field("account_name");
  const auto password = request.Field("password");
  if (!email || !code || !name || !password) return ApiAnswer::Error(errors::kMissingParameters);
  // The code key uses the id of the address's current owner. A code sent before the address moved
  // to another account therefore sits under a different key.
  const auto owner = AccountTable(context.store).FindBy(AccountKey::Email, *email, context.Now());
  // The account name may be left empty (an account without one); a given one must be the owner's.
  if (!owner || (!name->empty() && *name != owner->username)) {
    return ApiAnswer::Error(errors::kAccountMissing);
  }
  // The new password is decrypted before the code is checked and used up, so a malformed password
  // does not cost the caller the code.
  const auto clear = DecryptedNewPassword(*password, context);
  if (!clear) return ApiAnswer::Error(clear.Error());
  const CodeKey key = MailCodeKey(*email, kForgetPurpose, owner->id);
  if (const int refusal = MailCodeRefusal(CheckCode(key, *code, true, context))) {
    return ApiAnswer::Error(refusal);
  }
  // A store failure here comes after the code has already been used up.
  if (!AccountTable(context.store).SetPassword(owner->id, NewPasswordHash(*clear, context))) {
    return ApiAnswer::Error(errors::kFailure);
  }
  // false marks this as a login to an existing account, not a new one.
  return LoggedIn(*owner, false, context);
}

ApiAnswer BindMail(const ApiRequest& request, ServerContext& context) {
  const auto email = request.Field("email");
  const auto code = request.Field("code");
  if (!email || !code) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (!IsEmailAddress(*email)) return ApiAnswer::Error(errors::kEmailFormat);
  if (caller->email == *email) return ApiAnswer::Error(errors::kEmailAlreadyBound);
  // Whether another account holds the address is left to SetBinding, which is reached only after
  // the code has been used up.
  const CodeKey key = MailCodeKey(*email, kBindPurpose, caller->id);
  if (const int refusal = MailCodeRefusal(CheckCode(key, *code, true, context))) {
    return ApiAnswer::Error(refusal);
  }
  AccountTable accounts(context.store);
  if (!accounts.SetBinding(caller->id, AccountKey::Email, *email)) return ApiAnswer::Error(errors::kEmailTaken);
  // The account is read again so the answer shows the new binding; if it is gone, the answer is
  // kTokenExpired.
  const auto updated = accounts.FindById(caller->id, context.Now());
  if (!updated) return ApiAnswer::Error(errors::kTokenExpired);
  return UserAnswer(*updated, context);
}

}  // namespace

void RegisterMailEndpoints(Router& router, ServerContext& context) {
  AddApi(router, context, "/account/sendMailCode", SendMailCode);
  AddApi(router, context, "/account/verifyMailCode", VerifyMailCode);
  AddApi(router, context, "/account/setPassword", SetPassword);
  AddApi(router, context, "/account/bindMail", BindMail);
}

}  // namespace orrin::accountserver
