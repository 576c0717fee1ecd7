/*
 * Shows the minors' notice for one of two kinds fixed at construction. The three texts are looked
 * up without being required, and Refresh, run at initialisation and on every show, picks which are
 * visible and reports the opening; SetShown skips any text the layout lacks. Close and confirm
 * both go to Leave, which closes the owner for the pay kind and otherwise switches to the window
 * PlayDialogTarget picks for the session mode.
 */
#include "ui/compliance/CAntiAddictionDlg.h"

#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/CBKWnd.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/WindowMessages.h"

namespace orrin::ui {

namespace {

using namespace kit;

// From this age on a minor is told that it is not play time, below it that play is not allowed.
constexpr int kPlayTimeNoticeAge = 12;

void SetShown(Control* control, bool shown) {
  if (control != nullptr) {
    control->SetVisible(shown);
  }
}

}  // namespace

// Only kPayDialog gives the pay kind; any other value gives the play kind, though Refresh then
// leaves the texts as they are unless it is kPlayDialog.
CAntiAddictionDlg::CAntiAddictionDlg(HWND owner, int dialogKind)
    : CWndBaseVirtual(owner, dialogKind == kPayDialog ? WndKind::AntiAddictionPay : WndKind::AntiAddictionPlay),
      dialogKind_(dialogKind) {}

std::wstring CAntiAddictionDlg::GetWindowClassName() const { return L"login_AntiAddiction"; }

std::wstring CAntiAddictionDlg::GetSkinFile() { return L"login_AntiAddiction.xml"; }

LRESULT CAntiAddictionDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // No init guard is needed: before InitWindow the text pointers are null and SetShown skips them.
  if (message == WM_SHOWWINDOW && wParam != 0) {
    Refresh();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CAntiAddictionDlg::InitWindow() {
  CheckThread("CAntiAddictionDlg::InitWindow");
  auto& paintManager = GetPaintManager();
  m_pCanNotPlay = paintManager.FindControl(L"can_not_play");
  m_pNotPlayTime = paintManager.FindControl(L"not_play_time");
  m_pPayTips = paintManager.FindControl(L"pay_tips");
  Refresh();
  CWndBaseVirtual::InitWindow();
}

void CAntiAddictionDlg::Refresh() {
  if (dialogKind_ == kPayDialog) {
    stats::StaticWrapper::Instance().Report(L"Open_CanNotPay", L"Success");
    SetShown(m_pCanNotPlay, false);
    SetShown(m_pNotPlayTime, false);
    SetShown(m_pPayTips, true);
  } else if (dialogKind_ == kPlayDialog) {
    stats::StaticWrapper::Instance().Report(L"Open_CanNotPlay", L"Success");
    // Read on each refresh: age 12 shows not_play_time, age 11 shows can_not_play.
    const bool notPlayTime = session::CSessionMgr::Instance().User().age >= kPlayTimeNoticeAge;
    SetShown(m_pCanNotPlay, !notPlayTime);
    SetShown(m_pNotPlayTime, notPlayTime);
    SetShown(m_pPayTips, false);
  } else {
    // An unknown kind changes nothing and skips the relayout.
    return;
  }
  // The texts changed visibility: lay the window out again.
  PostMessageW(GetHWND(), WM_SIZE, 0, 0);
}

void CAntiAddictionDlg::Notify(Notification& notification) {
  if (notification.sType != kNotifyClick) {
    return;
  }
  const std::wstring& sender = notification.SenderName();
  if (sender == L"close_btn" || sender == L"Confirm_btn") {
    Leave();
  }
}

std::optional<WndKind> CAntiAddictionDlg::PlayDialogTarget() {
  switch (session::CSessionMgr::Instance().mode.load()) {
    case session::SessionMode::Login:
      return WndKind::NormalLogin;
    case session::SessionMode::Downloader:
      return WndKind::DownloadWnd;
    case session::SessionMode::UserPage:
      return WndKind::AccountSettings;
    case session::SessionMode::PayPage:
      return std::nullopt;
  }
  // Reached only for a value outside the listed modes.
  return std::nullopt;
}

void CAntiAddictionDlg::Leave() {
  if (dialogKind_ == kPayDialog) {
    // Pay kind: closing the owner ends the whole flow.
    PostMessageW(GetOwner(), WM_CLOSE, 0, 0);
    return;
  }
  const auto target = PlayDialogTarget();
  // In the payment page the play dialog stays open.
  if (!target) {
    return;
  }
  if (GetOwner() != nullptr) {
    PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<WPARAM>(*target), 0);
    return;
  }
  // Shown without a flow of its own: the next window needs a new one.
  (void)RunBackgroundWindow(nullptr, static_cast<int>(*target), nullptr);
}

}  // namespace orrin::ui
