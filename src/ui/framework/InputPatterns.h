#pragma once
// The patterns that typed account names and passwords must match, and the match itself; the login
// checks and the password change window use them.

#include <string_view>

namespace orrin::ui {

// 6 to 20 ASCII letters and digits, the whole text.
inline constexpr std::wstring_view kAccountPattern = L"^[A-Za-z0-9]{6,20}$";
// 6 to 20 ASCII letters and digits with at least one letter and one digit, the whole text.
inline constexpr std::wstring_view kPasswordPattern = L"^(?=.*[A-Za-z])(?=.*\\d)[A-Za-z\\d]{6,20}$";

// True when `text` as a whole matches the ECMAScript `pattern`.
[[nodiscard]] bool MatchesPattern(std::wstring_view pattern, std::wstring_view text);

}  // namespace orrin::ui
