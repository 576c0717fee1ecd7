#pragma once
// The QQ and WeChat web login window ("login_qq" / "login_wx", layouts "login_qq.xml" /
// "login_wx.xml"), kinds QQLogin and WeChatLogin: the account service's page for the chosen
// provider, a loading line ("加载中" with one to three dots, one step every 500 ms on timer 1001)
// until the page is there, and the page's result.
//
// The page hands its result back by calling window.external.LoginFinish(result) with one string.
// The window's address decides what it means: an address holding "bind=0" is a login (the
// result is a JSON object with "Authorization", the token, and the user's members: the token goes
// into the session with "Bearer " before it for QQ and as it is for WeChat, the members into the
// user record, missing ones as empty, 0 or false); any other address is a binding from the
// account centre (the result is not read; the session's QQ or WeChat binding flag is set). Either
// way the login step continues through RouteAfterLogin, which refreshes the user record from the
// server first. A call without an argument does nothing.
//
// The address comes with the switch that first shows the window and with every later switch to
// it (CWebWnd::TakeAddressBuffer); every show loads it again.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only.

#include <string>

#include "ui/web/CWebWnd.h"
#include "kit/Label.h"

namespace orrin::ui {

class CQqWxLogin final : public CWebWnd {
 public:
  static constexpr kit::UINT_PTR kLoadingTimerId = 1001;
  static constexpr unsigned kLoadingStepMs = 500;

  // `weChat` 1 for WeChatLogin, 0 for QQLogin.
  CQqWxLogin(HWND owner, int weChat, std::wstring url);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void OnWindowCreated() override;
  void ShowLoading() override;
  void HideLoading() override;

  [[nodiscard]] bool IsWeChat() const { return weChat_ == 1; }

 protected:
  void OnExternalCall(std::wstring_view name, std::span<const kit::ScriptValue> arguments) override;

 private:
  void DotStep();
  [[nodiscard]] bool IsLoginMode() const;
  void StoreLoginResult(const std::string& resultText) const;

  const int weChat_;
  int dots_ = 0;  // window thread only, like the controls
  kit::Control* container_ = nullptr;
  kit::Label* loadingLabel_ = nullptr;
};

}  // namespace orrin::ui
