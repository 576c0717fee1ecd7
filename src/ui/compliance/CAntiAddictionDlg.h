#pragma once
// The play-time and payment notice for minors ("login_AntiAddiction.xml"), one class for two
// kinds: the play dialog (AntiAddictionPlay), shown by the routing after a login when a verified
// player may not play now, and the pay dialog (AntiAddictionPay), shown by the payment window when
// the player may not pay.
//
// It only informs. Each time it is initialised or shown it reports its opening and shows one of
// its texts: the pay dialog "pay_tips"; the play dialog "can_not_play" below the age of 12 and
// "not_play_time" from 12 on (the age is read afresh every time). Its close and confirm buttons
// leave it: the pay dialog ends the flow, the play dialog returns to the mode's login window (or
// the account settings in the account centre).
//
// Threading: window thread only.

#include <optional>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/Control.h"

namespace orrin::ui {

class CAntiAddictionDlg final : public CWndBaseVirtual {
 public:
  static constexpr int kPlayDialog = 0;
  static constexpr int kPayDialog = 1;

  // `dialogKind` is kPlayDialog or kPayDialog, fixed for the object's life.
  CAntiAddictionDlg(HWND owner, int dialogKind);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  // Refreshes the texts whenever the window is shown, then the base handling.
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  // Looks the optional texts up and refreshes them, then the base initialisation.
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

  [[nodiscard]] int GetDialogKind() const { return dialogKind_; }

 private:
  void Refresh();
  void Leave();
  // The window the play dialog returns to in the current mode; none in the payment page.
  [[nodiscard]] static std::optional<WndKind> PlayDialogTarget();

  const int dialogKind_;
  kit::Control* m_pCanNotPlay = nullptr;   // optional
  kit::Control* m_pNotPlayTime = nullptr;  // optional
  kit::Control* m_pPayTips = nullptr;      // optional
};

}  // namespace orrin::ui
