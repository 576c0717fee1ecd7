#pragma once
// The kinds of SDK window. The value is the wParam of WM_SDK_SWITCH; the background window's
// factory turns a kind into its child window. Any other value has no window.

namespace orrin::ui {

enum class WndKind : int {
  NormalLogin = 1,
  ImmediateRegister = 2,
  QQLogin = 3,
  WeChatLogin = 4,
  PhoneLogin = 5,
  Authentication = 6,
  AntiAddictionPlay = 7,
  AntiAddictionPay = 8,
  AccountSettings = 9,
  EmailBind = 10,
  ChangePassword = 11,
  DeleteAccount = 12,
  DeleteTimer = 13,
  ForgotPassword = 14,
  Calendar = 15,
  PayWindow = 16,
  DownloadWnd = 17,
  DownloadProgress = 18,
};

}  // namespace orrin::ui
