#pragma once
// The registration window ("ImmRegister", layout "ImmRegister.xml"), kind ImmediateRegister:
// creates an account with account name and password or, in bind mode, attaches an account name
// and password to the account that is logged in (the account centre opens it that way).
//
// The bind flag is renewed by every switch to this kind (SetBindMode, from the factory table's
// switch handler); what was typed stays between showings. Registering needs the agreement box;
// a refused input sends nothing. After a successful call RouteAfterLogin fetches the
// user record and decides what follows.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls run synchronously inside the click.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/Option.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CImmediateRegister final : public CWndBaseVirtual {
 public:
  explicit CImmediateRegister(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

  void SetBindMode(bool bind) { bindMode_ = bind; }
  [[nodiscard]] bool IsBindMode() const { return bindMode_; }

 private:
  void OnClose();
  void OnConfirm(kit::Control* button);

  kit::Option* agreement_ = nullptr;
  kit::RichEdit* account_ = nullptr;
  kit::RichEdit* password_ = nullptr;
  kit::RichEdit* confirmation_ = nullptr;
  bool bindMode_ = false;  // window thread only
};

}  // namespace orrin::ui
