#pragma once
// The password login window ("login_normal", layout "login_normal.xml"), kind NormalLogin: logs an
// existing account in with account name and password, and is the hub of every other way in
// (registration, visitor, phone, QQ, WeChat, password recovery).
//
// Buttons that sign in or lead to another way of signing in need the agreement box ticked; the
// others (registration window, recovery, the agreement toggle and pages, close) always work. A
// refused input sends nothing and changes nothing. After a successful login step the session's
// RouteAfterLogin decides what follows. Each time the window is shown its fields are emptied and
// the session is logged out locally, without telling the host.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls run synchronously inside the click.

#include <optional>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/login/PasswordForm.h"

namespace orrin::ui {

class CNormalWnd final : public CWndBaseVirtual {
 public:
  explicit CNormalWnd(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return form_ ? &form_->Account() : nullptr; }
  // Runs the click of `name`; false when the control is not one of this window's buttons.
  bool OnClick(const std::wstring& name, kit::Control* sender);
  // Clicks that need the agreement box.
  bool OnGatedClick(const std::wstring& name, kit::Control* sender);
  void OnClose();
  void OnPasswordLogin(kit::Control* button);
  void OnVisitorRegister(kit::Control* button);
  void OnForgotPassword(kit::Control* link);
  void FinishLoginStep(kit::Control* control, bool completed, int32_t errnoValue);
  void OnShown();
  void SwitchTo(WndKind kind, kit::LPARAM argument = 0);

  std::optional<PasswordForm> form_;  // from InitWindow on
};

}  // namespace orrin::ui
