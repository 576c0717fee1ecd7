/*
 * Maps window kinds to titles through a fixed array indexed by the kind's value, after a range
 * check.
 */
#include "ui/framework/WndKindTitle.h"

#include <array>

namespace orrin::ui {

namespace {

// Indexed by kind value; index 0 is no kind.
constexpr std::array<std::wstring_view, 19> kTitles{
    L"",                   // 0
    L"NormalLogin",        // 1
    L"ImmediateRegister",  // 2
    L"QQLogin",            // 3
    L"WeChatLogin",        // 4
    L"PhoneLogin",         // 5
    L"Authentication",     // 6
    L"AntiAddictionPlay",  // 7
    L"AntiAddictionPay",   // 8
    L"AccountSettings",    // 9
    L"EmailBind",          // 10
    L"ChangePassword",     // 11
    L"DeleteAccount",      // 12
    L"",                   // 13 DeleteTimer
    L"ForgotPassword",     // 14
    L"Calendar",           // 15
    L"",                   // 16 PayWindow
    L"DownloadWnd",        // 17
    L"",                   // 18 DownloadProgress
};

}  // namespace

bool IsWndKind(WndKind kind) {
  const int value = static_cast<int>(kind);
  // The range is 1 to 18 because the enum's values run without gaps from NormalLogin to
  // DownloadProgress; any other int cast to WndKind fails here.
  return value >= static_cast<int>(WndKind::NormalLogin) && value <= static_cast<int>(WndKind::DownloadProgress);
}

std::wstring_view WndKindTitle(WndKind kind) {
  // The range check keeps the index within the array: kind 5 gives L"PhoneLogin", kind 13 an empty
  // view, and 0 or 19 an empty view without indexing.
  return IsWndKind(kind) ? kTitles[static_cast<size_t>(kind)] : std::wstring_view{};
}

}  // namespace orrin::ui
