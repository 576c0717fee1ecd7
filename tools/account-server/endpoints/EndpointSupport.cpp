/*
 * Implements the endpoint steps: finding and issuing tokens through TokenTable and AccountTable,
 * decrypting passwords with the negotiation key and checking their length, hashing them, storing
 * codes in CodeTable before handing them to the outbox, and checking account names. A step that
 * touches the store reads context.Now() once and passes that same instant to every store call it
 * makes. Failures come back as API error codes inside Refusable or ApiAnswer.
 */
#include "endpoints/EndpointSupport.h"

#include "PasswordCipher.h"
#include "RandomText.h"
#include "UserObject.h"
#include "store/AccountTable.h"
#include "store/TokenTable.h"

#include <algorithm>
#include <cctype>

namespace orrin::accountserver {
namespace {

constexpr size_t kTokenBytes = 32;
constexpr size_t kCodeDigits = 6;
constexpr size_t kMinPasswordLength = 6;
constexpr size_t kMaxPasswordLength = 20;
constexpr size_t kMinAccountNameLength = 6;
constexpr size_t kMaxAccountNameLength = 20;
constexpr std::string_view kBearerPrefix = "bearer ";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The prefix must be lower case, because only the text's characters are lowered; "Bearer x" and
  // "BEARER x" both match kBearerPrefix.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

// Characters of UTF-8 text: every byte that does not continue a sequence.
size_t CharacterCount(std::string_view text) {
  // Counts the bytes whose top two bits are not 10. "é" is two bytes but counts as 1, and ASCII
  // text counts its own length.
  return static_cast<size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

ApiAnswer Done() { return ApiAnswer::Success(Json::Value(Json::objectValue)); }

ApiAnswer Done(Json::Value data) { return ApiAnswer::Success(std::move(data)); }

std::string_view TokenValue(std::string_view headerValue) {
  // Without the prefix the value is returned whole, so a bare token also works; "Bearer abc" gives
  // "abc".
  if (StartsWithIgnoringCase(headerValue, kBearerPrefix)) headerValue.remove_prefix(kBearerPrefix.size());
  return headerValue;
}

Refusable<Account> AccountOfToken(std::string_view token, ServerContext& context) {
  const TimePoint now = context.Now();
  // Both look-ups use the same now. An unknown token and an account that is gone both answer
  // kTokenExpired.
  const auto accountId = TokenTable(context.store).AccountOf(token, now);
  if (!accountId) return Refusable<Account>::Refuse(errors::kTokenExpired);
  auto account = AccountTable(context.store).FindById(*accountId, now);
  if (!account) return Refusable<Account>::Refuse(errors::kTokenExpired);
  return std::move(*account);
}

Refusable<Account> Authenticate(const ApiRequest& request, ServerContext& context) {
  const auto header = request.Token();
  if (!header) return Refusable<Account>::Refuse(errors::kTokenExpired);
  return AccountOfToken(TokenValue(*header), context);
}

Refusable<std::string> IssueToken(const Account& account, ServerContext& context) {
  const TimePoint now = context.Now();
  std::string token = RandomHex(kTokenBytes);
  // The token is stored with its expiry before it is returned, so a store failure hands out no
  // token.
  if (!TokenTable(context.store).Issue(token, account.id, now + context.settings.tokenLifetime, now)) {
    return Refusable<std::string>::Refuse(errors::kFailure);
  }
  return token;
}

ApiAnswer LoggedIn(const Account& account, bool isRegister, ServerContext& context) {
  const auto token = IssueToken(account, context);
  if (!token) return ApiAnswer::Error(token.Error());
  ApiAnswer answer = Done(UserObject(account, isRegister, RealNameNow(account, context)));
  answer.headers.emplace_back("authorization", *token);
  return answer;
}

ApiAnswer UserAnswer(const Account& account, const ServerContext& context) {
  return Done(UserObject(account, false, RealNameNow(account, context)));
}

RealNameStatus RealNameNow(const Account& account, const ServerContext& context) {
  return RealNameStatusOf(account, context.settings, context.Now());
}

Refusable<std::string> DecryptedPassword(std::string_view field, const ServerContext& context) {
  auto password = DecryptPassword(context.negotiationKey.get(), field);
  if (!password) return Refusable<std::string>::Refuse(errors::kPasswordInvalid);
  return std::move(*password);
}

Refusable<std::string> DecryptedNewPassword(std::string_view field, const ServerContext& context) {
  auto password = DecryptedPassword(field, context);
  if (!password) return password;
  // The length is counted in characters after decryption: "ééé" is six bytes but only three
  // characters, so it is refused.
  const size_t length = CharacterCount(*password);
  if (length < kMinPasswordLength || length > kMaxPasswordLength) {
    return Refusable<std::string>::Refuse(errors::kPasswordInvalid);
  }
  return std::move(*password);
}

PasswordHash NewPasswordHash(std::string_view password, const ServerContext& context) {
  return HashPassword(password, context.settings.passwordIterations);
}

bool SendCode(const CodeKey& key, ServerContext& context) {
  const TimePoint now = context.Now();
  std::string code = RandomDigits(kCodeDigits);
  // The code is stored first, so a failed insert puts nothing in the outbox.
  if (!CodeTable(context.store).Insert(key, code, now, now + context.settings.codeLifetime)) return false;
  context.outbox->Send({key.channel, key.address, key.purpose, std::move(code), now});
  return true;
}

CodeCheck CheckCode(const CodeKey& key, std::string_view code, bool consume, ServerContext& context) {
  return CodeTable(context.store).Check(key, code, context.Now(), context.settings.codeAttempts, consume);
}

int AccountNameRefusal(std::string_view name) {
  // The '@' test comes first, so "a@b", which is also too short, answers kAccountNameIsEmail. The
  // size counts bytes, which equals characters because only ASCII letters and digits pass.
  if (name.find('@') != std::string_view::npos) return errors::kAccountNameIsEmail;
  if (name.size() < kMinAccountNameLength || name.size() > kMaxAccountNameLength ||
      !std::ranges::all_of(name, IsAsciiLetterOrDigit)) {
    return errors::kAccountNameInvalid;
  }
  return errors::kSuccess;
}

}  // namespace orrin::accountserver
