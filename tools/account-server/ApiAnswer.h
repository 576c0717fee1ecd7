#pragma once

// What an API endpoint answers: the error number, the "data" object (left out when null) and any
// header lines of its own, such as the login token ("authorization", written in lower case).

#include "ApiRequest.h"

#include <json/value.h>

namespace orrin::accountserver {

// Error numbers the server gives; the client knows their meaning.
namespace errors {
inline constexpr int kSuccess = 0;
inline constexpr int kMissingParameters = 1000;
inline constexpr int kTokenExpired = 3100;
}  // namespace errors

struct ApiAnswer {
  int errnoValue = errors::kSuccess;
  Json::Value data;  // null: the answer has no "data" member
  FieldList headers;

  [[nodiscard]] static ApiAnswer Success(Json::Value data);
  [[nodiscard]] static ApiAnswer Error(int errnoValue);
  // The JSON text of the envelope: {"errno": N, "data": {...}}.
  [[nodiscard]] std::string Body() const;
};

}  // namespace orrin::accountserver
