#pragma once
// The one place that knows how the login token travels: as the request header line
// "authorization: <value>", recognised in exactly that lower-case form with one blank.
//
// The session keeps only the value; calls turn it into the line they send, answers hand a new value
// back through FindTokenValue, and the token cache stores the line form (its file format).

#include <optional>
#include <string>
#include <string_view>

namespace orrin::net {

inline constexpr std::string_view kTokenHeaderPrefix = "authorization: ";

// The header line for `value`; empty for an empty value (no header goes out).
[[nodiscard]] std::string TokenHeaderLine(std::string_view value);
// The value of a token line; nothing when `line` does not start with the prefix.
[[nodiscard]] std::optional<std::string> TokenValueOfLine(std::string_view line);
// The token an answer hands out: in the response's header text, the first line that starts, right
// after a line feed, with the prefix, up to its CR LF (or the end of the text). Nothing when absent.
// Headers of every response of an exchange are searched in order, so a redirect's first answer wins.
[[nodiscard]] std::optional<std::string> FindTokenValue(std::string_view responseHeaders);

}  // namespace orrin::net
