#pragma once
// Letter case of ASCII text: lowering, raising and comparing without regard to case. Only 'A'-'Z'
// and 'a'-'z' change; every other byte (digits, punctuation, UTF-8 sequences) stays as it is,
// whatever locale the process runs in. Meant for protocol and file names: URL schemes, header
// names, environment variable names, host names. Pure functions; any thread.

#include <string>
#include <string_view>

namespace orrin::platform {

// `c` in lower case when it is an ASCII capital letter, else `c` itself.
[[nodiscard]] constexpr char ToAsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `c` in upper case when it is an ASCII small letter, else `c` itself.
[[nodiscard]] constexpr char ToAsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with every ASCII letter lowered.
[[nodiscard]] std::string ToAsciiLower(std::string_view text);

// `text` with every ASCII letter raised.
[[nodiscard]] std::string ToAsciiUpper(std::string_view text);

// True when `a` and `b` have the same length and differ at most in the case of ASCII letters.
[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// True when `text` begins with `prefix`, the case of ASCII letters aside.
[[nodiscard]] bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) noexcept;

}  // namespace orrin::platform
