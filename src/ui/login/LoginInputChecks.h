#pragma once
// The input checks of the password login and registration windows (the downloader's login window
// uses the login check too). Each check reads the fields in order and stops at the first field
// that fails, showing its refusal as an error tip at that field; a later field is not read then.
//
// Threading: window thread only (the fields and the tip belong to the window).

#include <string_view>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/InputPatterns.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

inline constexpr std::wstring_view kAccountFormatError = L"账号格式输入错误";
inline constexpr std::wstring_view kPasswordFormatError = L"密码格式输入错误";
inline constexpr std::wstring_view kPasswordMismatchError = L"两次输入的密码不一致";

// Account against the account pattern, then password against the password pattern.
[[nodiscard]] bool CheckLoginInput(CWndBaseVirtual& window, kit::RichEdit& account, kit::RichEdit& password);

// Account, password and confirmation against their patterns, then password and confirmation
// identical; a malformed confirmation is refused before the two are compared.
[[nodiscard]] bool CheckRegistrationInput(CWndBaseVirtual& window, kit::RichEdit& account, kit::RichEdit& password,
                                          kit::RichEdit& confirmation);

}  // namespace orrin::ui
