#pragma once
// The password change window ("change_password", layout "change_password.xml"), kind
// ChangePassword: the logged-in player types the current password and the new one twice, each in
// a row with its own plain view. The checks run in a fixed order and stop at the first refusal,
// shown as a tip at the change button: the two new values must be identical, then the old one and
// the repeat must each match the password pattern. Both passwords travel encrypted with the
// server's key. Success returns to the account centre; "forgot password" leads to the recovery
// window. Every show empties the six fields (which field of a row shows is kept).
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; the server call runs synchronously inside the click.

#include <optional>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/PasswordRow.h"

namespace orrin::ui {

class CChangePsw final : public CWndBaseVirtual {
 public:
  explicit CChangePsw(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return oldPassword_ ? &oldPassword_->Masked() : nullptr; }
  void Refresh();
  void OnClick(const std::wstring& name);
  void OnChangePassword();
  void SwitchTo(WndKind kind);

  const std::wstring passwordPattern_;
  std::optional<PasswordRow> oldPassword_;  // window thread only, like the rows below
  std::optional<PasswordRow> newPassword_;
  std::optional<PasswordRow> repeatPassword_;
};

}  // namespace orrin::ui
