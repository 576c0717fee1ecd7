#pragma once
// The deletion countdown dialog ("deleted_timer", layout "deleted_timer.xml"), kind DeleteTimer:
// shows the time left until a scheduled account deletion takes effect, lets the player cancel the
// deletion, and shows a completed view once the deletion has happened.
//
// The deletion countdown (on its own thread) reaches the dialog only by posting to the handle the
// dialog stores at initialisation: WM_SDK_COUNTDOWN_TICK every second (the dialog reads the
// session's remaining hours, minutes and seconds) and WM_SDK_RELOGIN when the time is up.
//
// The pending flag says which view a show brings: true (the running countdown) when made, then
// set by every switch to the kind from its argument (non-zero: pending). A show with the flag
// clear brings the completed view; nothing brings the running view back under the same flow.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; the cancellation call runs synchronously in the click.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"

namespace orrin::ui {

class CDeleteTimerDlg final : public CWndBaseVirtual {
 public:
  CDeleteTimerDlg(HWND owner, bool pending);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

  // Run by every switch to the kind, before the dialog is shown.
  void SetPending(bool pending) { pending_ = pending; }

 private:
  void ShowCompleted();
  void ShowRemainingTime();
  void OnClose();
  void OnCancel(kit::Control* button);
  void FinishLogin();

  bool pending_;  // window thread only, like the controls below
  kit::Control* timerView_ = nullptr;
  kit::Control* completeView_ = nullptr;
  kit::Control* hours_ = nullptr;
  kit::Control* minutes_ = nullptr;
  kit::Control* seconds_ = nullptr;
};

}  // namespace orrin::ui
