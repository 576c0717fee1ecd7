#pragma once
// The password recovery window ("forgot_password", layout "forgot_password.xml"), kind
// ForgotPassword: resets a forgotten password through the e-mail address bound to the account, in
// three stages of one window:
// - e-mail: the player types the bound address and asks for a code ("forget" code);
// - code: the same field takes the code from the e-mail; it is checked with the server, and
//   GetCodeRepet sends another one, then counts down a minute before it can be asked again;
// - new password: typed twice (each row with its plain view), at least 8 characters, no pattern;
//   the server resets the password with the stored account name, address and code.
//
// The account name comes from the session's `username`: the login window stores the typed name
// there before switching here, the account centre holds the logged-in user. When the session holds
// a bound address (account centre), the typed address must equal it byte for byte; otherwise any
// non-empty address goes to the server, which decides. Refusals and server errors are tips at the
// clicked control and leave the stage as it is. Every show or hide starts again at the e-mail
// stage; return and close stop the countdown and switch by the mode.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls run synchronously inside the click.

#include <optional>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/PasswordRow.h"
#include "ui/framework/ResendCountdown.h"
#include "kit/Button.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CForgotPSW final : public CWndBaseVirtual {
 public:
  explicit CForgotPSW(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return emailEdit_; }
  enum class Stage { Email = 0, Code = 1, NewPassword = 3 };

  void FindControls();
  void SetUpFields();
  // Runs the click of `name`; false when the control is not one of this window's buttons.
  bool OnClick(const std::wstring& name, kit::Control* sender);
  void OnNextStep(kit::Control* button);
  void OnRequestCode(kit::Control* button);
  void OnRequestCodeAgain(kit::Control* button);
  void OnCheckCode(kit::Control* button);
  void OnResetPassword(kit::Control* button);
  void OnLeave();
  [[nodiscard]] bool AddressMatchesSession(const std::string& typed) const;

  void ShowEmailStage();
  void ShowCodeStage();
  void ShowNewPasswordStage();
  void OnShownOrHidden();
  void PostSizeMessage();
  void SwitchTo(WndKind kind);

  Stage stage_ = Stage::Email;  // window thread only, like every member below
  std::string accountName_;     // UTF-8, taken from the session at the code request
  std::string email_;           // UTF-8, the address of the last code that went out
  std::string code_;            // UTF-8, the code last checked
  ResendCountdown countdown_;

  kit::RichEdit* emailEdit_ = nullptr;
  kit::Control* title_ = nullptr;
  kit::Control* subtitle_ = nullptr;
  kit::Control* emailIcon_ = nullptr;
  kit::Control* nextStep_ = nullptr;
  kit::Button* codeAgain_ = nullptr;
  kit::Control* passwordGroup_ = nullptr;
  std::optional<PasswordRow> newPassword_;
  std::optional<PasswordRow> repeatPassword_;
};

}  // namespace orrin::ui
