#pragma once

// What an API endpoint answers: the error number, the "data" object (left out when null) and any
// header lines of its own, such as the login token ("authorization", written in lower case).

#include "ApiRequest.h"

#include <json/value.h>

namespace orrin::accountserver {

// Error numbers the server gives. Every one is a code of the client's error table, so the player
// sees its text; each names the refusal it is used for.
namespace errors {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;               // the database failed
inline constexpr int kMissingParameters = 1000;  // a form field is absent
inline constexpr int kBindTargetTaken = 2300;    // the phone, QQ or WeChat belongs to another account
inline constexpr int kAlreadyBound = 2400;       // the account has one attached already
inline constexpr int kAccountMissing = 3000;
inline constexpr int kTokenExpired = 3100;  // no, an unknown or an expired token
inline constexpr int kAccountExists = 3200;
inline constexpr int kRegistrationFailed = 3300;
inline constexpr int kAccountNameIsEmail = 3500;
inline constexpr int kAccountNameInvalid = 3511;  // not 6 to 20 ASCII letters and digits
inline constexpr int kEmailFormat = 3600;
inline constexpr int kMailCodeWrong = 3610;
inline constexpr int kMailCodeExpired = 3611;
inline constexpr int kMailCodeTries = 3612;
inline constexpr int kEmailAlreadyBound = 3620;  // this address is bound to this account already
inline constexpr int kEmailTaken = 3630;         // bound to another account
inline constexpr int kMailCodeNotSent = 3640;
inline constexpr int kPasswordWrong = 4000;    // also a wrong, expired or spent SMS code
inline constexpr int kPasswordInvalid = 4001;  // does not decrypt, or not 6 to 20 characters
inline constexpr int kPasswordUnchanged = 4100;
inline constexpr int kPasswordNotSet = 4200;
inline constexpr int kOrderData = 6000;  // unknown product, or not the signed order's
inline constexpr int kOrderNotCreated = 6100;
inline constexpr int kOrderNumberTaken = 6200;  // the game's order id belongs to another order
inline constexpr int kOrderExpired = 6300;
inline constexpr int kOrderNotSigned = 6400;
inline constexpr int kOrderPaid = 6500;
inline constexpr int kRealNameFailed = 7000;    // an implausible identity number
inline constexpr int kRealNameRequired = 7100;  // payment by an unverified account
inline constexpr int kPaymentLimit = 7200;      // over a minor's payment limit
inline constexpr int kSmsNotSent = 8000;
inline constexpr int kCaptchaRequired = 8100;
inline constexpr int kCaptchaWrong = 8200;
inline constexpr int kParameterFormat = 8400;  // a field that is present but malformed
}  // namespace errors

struct ApiAnswer {
  int errnoValue = errors::kSuccess;
  Json::Value data;  // null: the answer has no "data" member
  FieldList headers;

  [[nodiscard]] static ApiAnswer Success(Json::Value data);
  [[nodiscard]] static ApiAnswer Error(int errnoValue);
  // An error answer that still carries data (the captcha address of errno 8100).
  [[nodiscard]] static ApiAnswer Error(int errnoValue, Json::Value data);
  // The JSON text of the envelope: {"errno": N, "data": {...}}.
  [[nodiscard]] std::string Body() const;
};

}  // namespace orrin::accountserver
