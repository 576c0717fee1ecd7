#pragma once
// The account centre ("AccountSetting", layout "AccountSetting.xml"), kind AccountSettings: shows
// the logged-in account's name, e-mail address and bindings, and leads to every account operation
// (binding an account name, an e-mail address, a phone, QQ or WeChat; changing the password; the
// holiday calendar; deleting the account; logging out).
//
// It keeps nothing of its own: every showing repaints it from the session, so a binding made in
// another window of the flow shows as soon as the flow switches back here. Closing it (the close
// button, or the flow ending) tells the host through OnUserPageClosed.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/Button.h"

namespace orrin::ui {

class CAccountSet final : public CWndBaseVirtual {
 public:
  explicit CAccountSet(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  void Repaint();
  void OnClick(const std::wstring& name);
  void SwitchTo(WndKind kind, kit::LPARAM argument = 0);

  bool initialised_ = false;  // window thread only: the controls are there to repaint
};

}  // namespace orrin::ui
