/*
 * Runs the deletion countdown dialog. InitWindow stores its handle in FlowWindows::dialogWnd,
 * through which the countdown thread posts ticks, each redrawn by ShowRemainingTime from the
 * session's atomics, and the relogin message when time is up; WM_DESTROY takes the handle back
 * out. Which view a show brings depends on pending_ (running timer or completed view). Close and
 * cancel end in one of three places: the relogin message, FinishLogin in a login flow, or the
 * account settings.
 */
#include "ui/account/CDeleteTimerDlg.h"

#include <cstdint>

#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/ChildWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "kit/WindowApi.h"

namespace orrin::ui {

namespace {

// `value` in decimal with at least `width` digits, zero-padded ("{:03}" of 71 is "071").
std::wstring ZeroPadded(int64_t value, size_t width) {
  // Pads the magnitude and puts the sign in front: -5 at width 2 gives "-05", and 1234 at width 3
  // stays "1234" since nothing is cut.
  std::wstring digits = std::to_wstring(value < 0 ? -value : value);
  if (digits.size() < width) {
    digits.insert(0, width - digits.size(), L'0');
  }
  return value < 0 ? L"-" + digits : digits;
}

}  // namespace

CDeleteTimerDlg::CDeleteTimerDlg(HWND owner, bool pending)
    : CWndBaseVirtual(owner, WndKind::DeleteTimer), pending_(pending) {}

std::wstring CDeleteTimerDlg::GetWindowClassName() const { return L"deleted_timer"; }

std::wstring CDeleteTimerDlg::GetSkinFile() { return L"deleted_timer.xml"; }

kit::LRESULT CDeleteTimerDlg::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (message == WM_SDK_COUNTDOWN_TICK) {
    ShowRemainingTime();
    return 0;
  }
  if (message == WM_SDK_RELOGIN) {
    // Hidden, the dialog asks the owner to switch to it with argument 0; that clears pending_, so
    // the show brings the completed view through the branch below.
    if (kit::IsWindowVisible(GetHWND())) {
      ShowCompleted();
    } else {
      kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::DeleteTimer), 0);
    }
    return 0;
  }
  // completeView_ is null until InitWindow, so a show before it is left to the base handling.
  if (message == kit::WM_SHOWWINDOW && wParam != 0 && !pending_ && completeView_ != nullptr) {
    ShowCompleted();
  } else if (message == kit::WM_DESTROY) {
    // The countdown must not post to a dialog that is gone.
    HWND self = GetHWND();
    (void)FlowWindows::Instance().dialogWnd.compare_exchange_strong(self, nullptr);
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CDeleteTimerDlg::InitWindow() {
  CheckThread("CDeleteTimerDlg::InitWindow");
  auto& paint = GetPaintManager();
  timerView_ = &paint.RequireControl<kit::Control>(L"delete_timer");
  completeView_ = &paint.RequireControl<kit::Control>(L"delete_complete");
  hours_ = &paint.RequireControl<kit::Control>(L"hours");
  minutes_ = &paint.RequireControl<kit::Control>(L"minute");
  seconds_ = &paint.RequireControl<kit::Control>(L"seconds");
  stats::StaticWrapper::Instance().Report(L"Open_DeleteTimer_Ing", L"Success");
  // The timer view is always set here; when pending_ is already clear, the show that follows swaps
  // to the completed view.
  timerView_->SetVisible(true);
  completeView_->SetVisible(false);
  FlowWindows::Instance().dialogWnd = GetHWND();
  CWndBaseVirtual::InitWindow();
}

void CDeleteTimerDlg::ShowCompleted() {
  stats::StaticWrapper::Instance().Report(L"Open_DeleteTimer_Complete", L"Success");
  timerView_->SetVisible(false);
  completeView_->SetVisible(true);
  kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
}

void CDeleteTimerDlg::ShowRemainingTime() {
  const auto& countdown = session::CSessionMgr::Instance().countdown;
  // Hours get three digits, minutes and seconds two: 71 h 5 min 9 s shows 071, 05 and 09.
  hours_->SetText(ZeroPadded(countdown.hours.load(), 3));
  minutes_->SetText(ZeroPadded(countdown.minutes.load(), 2));
  seconds_->SetText(ZeroPadded(countdown.seconds.load(), 2));
}

void CDeleteTimerDlg::Notify(kit::Notification& notification) {
  CheckThread("CDeleteTimerDlg::Notify");
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring& name = notification.SenderName();
  if (name == L"close_btn") {
    OnClose();
  } else if (name == L"Cancel_delete") {
    OnCancel(notification.pSender);
  } else if (name == L"confirm_btn") {
    kit::PostMessageW(GetOwner(), WM_SDK_RELOGIN, 0, 0);
  }
}

void CDeleteTimerDlg::OnClose() {
  if (!pending_) {
    // The account is gone: back to the login window of the mode, without logging out again.
    kit::PostMessageW(GetOwner(), WM_SDK_RELOGIN, 0, 0);
    return;
  }
  if (InLoginMode()) {
    FinishLogin();
  } else {
    kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::AccountSettings), 0);
  }
}

// In a login flow the player keeps playing while the deletion stays scheduled (or after it was
// cancelled): the flow ends and the login is finished.
void CDeleteTimerDlg::FinishLogin() {
  // The owner's close is posted and so runs later, while the login finish below runs at once.
  kit::PostMessageW(GetOwner(), kit::WM_CLOSE, 0, 0);
  session::CSessionMgr::Instance().OnLoginFinish(true);
}

void CDeleteTimerDlg::OnCancel(kit::Control* button) {
  int32_t errnoValue = 1;
  if (!session::SessionApi::Instance().UnDeleteAccount(errnoValue)) {
    return;  // the exchange failed: nothing is shown
  }
  if (errnoValue != 0) {
    (void)ServerCallSucceeded(*this, button, true, errnoValue);
    return;
  }
  auto& session = session::CSessionMgr::Instance();
  // Outside a login flow and the account centre, a successful cancel stops the countdown but the
  // dialog stays where it is.
  session.StopDeleteAccountTimerThread();
  if (InLoginMode()) {
    FinishLogin();
  } else if (session.mode.load() == session::SessionMode::UserPage) {
    kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::AccountSettings), 0);
  }
}

}  // namespace orrin::ui
