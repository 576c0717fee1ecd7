#pragma once
// The downloader's login page ("download_login", layout "download_login.xml"), kind DownloadWnd:
// the password login window in a launcher's frame, shown while the game package downloads.
// Beside what the login window does it minimises the window set, opens the maker's home page and
// the customer-service chat, asks before closing (the close ends the login flow and the window
// set, not the download), empties both fields when it starts, and reports its own events.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls run synchronously inside the click.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/login/PasswordForm.h"

namespace orrin::ui {

class CDownloadLogin final : public CWndBaseVirtual {
 public:
  explicit CDownloadLogin(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return form_ ? &form_->Account() : nullptr; }
  void OnClick(const std::wstring& name, kit::Control* sender);
  void OnGatedClick(const std::wstring& name, kit::Control* sender);
  void OnClose();
  void OnPasswordLogin(kit::Control* button);
  void OnVisitorRegister(kit::Control* button);
  void OnForgotPassword(kit::Control* link);
  // Reports the outcome of a login step under `eventPrefix` and routes a success onwards.
  void FinishLoginStep(kit::Control* control, const std::wstring& eventPrefix, bool completed, int32_t errnoValue);
  void OnShown();
  void SwitchTo(WndKind kind);

  std::optional<PasswordForm> form_;  // from InitWindow on
};

}  // namespace orrin::ui
