#pragma once
// Base64 in the standard alphabet with "=" padding and no line breaks, the form in which the
// account server hands out its key and in which the token cache is stored.

#include <optional>
#include <string>
#include <string_view>

namespace orrin::net {

// The Base64 text of `bytes` on one line; empty for empty input.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

// The bytes that `text` encodes. Only the standard alphabet is accepted, the length must be a
// multiple of 4 and "=" may only pad the end (at most two); anything else, including blanks and
// line breaks, gives no value. An empty text decodes to empty bytes.
[[nodiscard]] std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace orrin::net
