#pragma once
// The e-mail binding window ("Bind_email", layout "Bind_email.xml"), kind EmailBind: attaches an
// e-mail address to the logged-in account in two steps, then shows the success:
// - e-mail: the player types the address and asks for a code ("bind" code);
// - code: the player types the code from the e-mail and binds; GetCodeRepet sends another code
//   and then counts down a minute before it can be asked again;
// - bound: the binding succeeded; the session holds the new address, so the account centre no
//   longer offers this window.
// Refusals and server errors are tips beside the field of the stage; they change nothing. The
// window does not reset when shown again.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls run synchronously inside the click.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/ResendCountdown.h"
#include "kit/Button.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CBindEmail final : public CWndBaseVirtual {
 public:
  explicit CBindEmail(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return emailEdit_; }
  enum class Stage { Email = 0, Code = 1, Bound = 3 };

  void FindControls();
  void OnClick(const std::wstring& name);
  void OnRequestCode();
  void OnRequestCodeAgain();
  void OnBind();
  void OnReturn();
  void ShowEmailStage();
  void BackToAccountCentre();

  Stage stage_ = Stage::Email;  // window thread only, like every member below
  std::wstring userName_;       // the session's `username` when the window was made
  std::wstring email_;          // the session's `user_email`, then the address a code went to
  ResendCountdown countdown_;

  kit::Control* emailStage_ = nullptr;
  kit::Control* codeStage_ = nullptr;
  kit::Control* boundStage_ = nullptr;
  kit::Button* codeAgain_ = nullptr;
  kit::RichEdit* emailEdit_ = nullptr;
  kit::RichEdit* codeEdit_ = nullptr;
  kit::Control* sentText_ = nullptr;
  kit::Control* accountText_ = nullptr;
  kit::Control* close_ = nullptr;
};

}  // namespace orrin::ui
