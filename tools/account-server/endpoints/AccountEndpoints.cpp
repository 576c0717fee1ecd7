// Account calls: "/account/negotiate" hands out the public key that passwords are encrypted with,
// as Base64 of its PEM text; registration with a name and password or as a visitor, password
// login, the user record, attaching a name and password to an account, and changing the password.

#include "PemFiles.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"

namespace orrin::accountserver {
namespace {

ApiAnswer Register(const ApiRequest& request, ServerContext& context) {
  const auto username = request.Field("username");
  const auto password = request.Field("password");
  if (!username || !password) return ApiAnswer::Error(errors::kMissingParameters);
  if (const int refusal = AccountNameRefusal(*username)) return ApiAnswer::Error(refusal);
  const auto clear = DecryptedNewPassword(*password, context);
  if (!clear) return ApiAnswer::Error(clear.Error());
  AccountTable accounts(context.store);
  const TimePoint now = context.Now();
  if (accounts.FindBy(AccountKey::Username, *username, now)) return ApiAnswer::Error(errors::kAccountExists);
  // The look-up above and the insert are apart by the password hash; a request for the same name
  // that inserted meanwhile makes this one's insert break the name's uniqueness: it lost the race
  // and is told the account exists, as it would have been a moment later.
  const auto created =
      accounts.TryCreate({.username = std::string(*username), .password = NewPasswordHash(*clear, context)}, now);
  if (created.valueTaken) return ApiAnswer::Error(errors::kAccountExists);
  if (!created.account) return ApiAnswer::Error(errors::kRegistrationFailed);
  return LoggedIn(*created.account, true, context);
}

ApiAnswer RegisterVisitor(const ApiRequest&, ServerContext& context) {
  const auto account = AccountTable(context.store).Create({}, context.Now());
  if (!account) return ApiAnswer::Error(errors::kRegistrationFailed);
  return LoggedIn(*account, true, context);
}

ApiAnswer Login(const ApiRequest& request, ServerContext& context) {
  const auto username = request.Field("username");
  const auto password = request.Field("password");
  if (!username || !password) return ApiAnswer::Error(errors::kMissingParameters);
  const auto account = AccountTable(context.store).FindBy(AccountKey::Username, *username, context.Now());
  if (!account) return ApiAnswer::Error(errors::kAccountMissing);
  const auto clear = DecryptedPassword(*password, context);
  if (!clear) return ApiAnswer::Error(clear.Error());
  if (!VerifyPassword(*clear, account->password)) return ApiAnswer::Error(errors::kPasswordWrong);
  return LoggedIn(*account, false, context);
}

ApiAnswer Info(const ApiRequest& request, ServerContext& context) {
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  return UserAnswer(*caller, context);
}

// Attaches an account name and password to an account that has none (a visitor, phone, QQ or
// WeChat account), so that it can log in with them.
ApiAnswer BindAccountName(const ApiRequest& request, ServerContext& context) {
  const auto name = request.Field("account_name");
  const auto password = request.Field("password");
  if (!name || !password) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (!caller->username.empty()) return ApiAnswer::Error(errors::kAlreadyBound);
  if (const int refusal = AccountNameRefusal(*name)) return ApiAnswer::Error(refusal);
  const auto clear = DecryptedNewPassword(*password, context);
  if (!clear) return ApiAnswer::Error(clear.Error());
  AccountTable accounts(context.store);
  const TimePoint now = context.Now();
  if (accounts.FindBy(AccountKey::Username, *name, now) ||
      !accounts.SetCredentials(caller->id, *name, NewPasswordHash(*clear, context))) {
    return ApiAnswer::Error(errors::kAccountExists);
  }
  const auto updated = accounts.FindById(caller->id, now);
  if (!updated) return ApiAnswer::Error(errors::kTokenExpired);
  return UserAnswer(*updated, context);
}

// A new password for an account that has one; answered with a new token like a login.
ApiAnswer ChangePassword(const ApiRequest& request, ServerContext& context) {
  const auto oldField = request.Field("old_password");
  const auto newField = request.Field("new_password");
  if (!oldField || !newField) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (caller->password.Empty()) return ApiAnswer::Error(errors::kPasswordNotSet);
  const auto oldPassword = DecryptedPassword(*oldField, context);
  if (!oldPassword) return ApiAnswer::Error(oldPassword.Error());
  if (!VerifyPassword(*oldPassword, caller->password)) return ApiAnswer::Error(errors::kPasswordWrong);
  const auto newPassword = DecryptedNewPassword(*newField, context);
  if (!newPassword) return ApiAnswer::Error(newPassword.Error());
  if (*newPassword == *oldPassword) return ApiAnswer::Error(errors::kPasswordUnchanged);
  if (!AccountTable(context.store).SetPassword(caller->id, NewPasswordHash(*newPassword, context))) {
    return ApiAnswer::Error(errors::kFailure);
  }
  return LoggedIn(*caller, false, context);
}

}  // namespace

void RegisterAccountEndpoints(Router& router, ServerContext& context) {
  router.AddApi("/account/negotiate", [&context](const ApiRequest&) {
    Json::Value data(Json::objectValue);
    data["pubkey"] = Base64Encode(context.negotiationPublicKeyPem);
    return ApiAnswer::Success(std::move(data));
  });
  AddApi(router, context, "/account/register", Register);
  AddApi(router, context, "/account/visitor", RegisterVisitor);
  AddApi(router, context, "/account/login", Login);
  AddApi(router, context, "/account/info", Info);
  AddApi(router, context, "/account/bind", BindAccountName);
  AddApi(router, context, "/account/ChangePassword", ChangePassword);
}

}  // namespace orrin::accountserver
