#pragma once

// Form bodies of the server's web pages (application/x-www-form-urlencoded): "name=value" pairs
// joined by "&", "+" for a blank and %XX for any byte. Thread-safe.

#include "ApiRequest.h"

#include <string_view>

namespace orrin::accountserver {

// The pairs in body order; a malformed %XX is kept as it is.
[[nodiscard]] FieldList ParseUrlEncoded(std::string_view body);
// Every byte but ASCII letters, digits and "-._~" as %XX.
[[nodiscard]] std::string UrlEncode(std::string_view text);

}  // namespace orrin::accountserver
