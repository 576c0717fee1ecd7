#pragma once

// Steps that many account API endpoints share: finding the caller by the token, decrypting and
// hashing passwords, checking account names, handing out tokens and answering the user object.
// Called on pool threads; everything they touch is thread-safe.

#include "AntiAddiction.h"
#include "ApiAnswer.h"
#include "ApiRequest.h"
#include "Refusable.h"
#include "ServerContext.h"
#include "store/Account.h"
#include "store/CodeTable.h"

#include <string>
#include <string_view>

namespace orrin::accountserver {

// errno 0 with an empty "data" object.
[[nodiscard]] ApiAnswer Done();
// errno 0 with data.
[[nodiscard]] ApiAnswer Done(Json::Value data);

// The token of an "authorization" header value, without a "Bearer " prefix (any letter case).
[[nodiscard]] std::string_view TokenValue(std::string_view headerValue);
// The account a token belongs to while it is valid; 3100 for an unknown or expired token or one
// whose account is gone.
[[nodiscard]] Refusable<Account> AccountOfToken(std::string_view token, ServerContext& context);
// The caller of a request that must send its token; 3100 also when no token came.
[[nodiscard]] Refusable<Account> Authenticate(const ApiRequest& request, ServerContext& context);

// A new token for the account, valid for the configured lifetime; 1 when it cannot be stored.
[[nodiscard]] Refusable<std::string> IssueToken(const Account& account, ServerContext& context);
// A login: a new token in the "authorization" header and the user object in "data".
[[nodiscard]] ApiAnswer LoggedIn(const Account& account, bool isRegister, ServerContext& context);
// errno 0 with the user object.
[[nodiscard]] ApiAnswer UserAnswer(const Account& account, const ServerContext& context);
[[nodiscard]] RealNameStatus RealNameNow(const Account& account, const ServerContext& context);

// The clear text of an encrypted password field; 4001 when it does not decrypt.
[[nodiscard]] Refusable<std::string> DecryptedPassword(std::string_view field, const ServerContext& context);
// The same for a password about to be set, which must also be 6 to 20 characters long (else 4001).
[[nodiscard]] Refusable<std::string> DecryptedNewPassword(std::string_view field, const ServerContext& context);
// A hash of a new password with the configured round count (slow: outside any lock).
[[nodiscard]] PasswordHash NewPasswordHash(std::string_view password, const ServerContext& context);

// Draws a 6-digit code, stores it under key with the configured lifetime and puts it in the
// outbox; false when it cannot be stored.
[[nodiscard]] bool SendCode(const CodeKey& key, ServerContext& context);
// Checks a code (see CodeTable::Check) with the configured number of tries.
[[nodiscard]] CodeCheck CheckCode(const CodeKey& key, std::string_view code, bool consume, ServerContext& context);

// 0 for a usable account name; 3500 for one with "@", 3511 for one that is not 6 to 20 ASCII
// letters and digits.
[[nodiscard]] int AccountNameRefusal(std::string_view name);

}  // namespace orrin::accountserver
