/*
 * Runs the password login window, which is the hub of the other ways in. The PasswordForm built in
 * InitWindow owns the fields, the agreement box and the login itself. Clicks go through OnClick:
 * agreement clicks first, then the ungated buttons (close, registration, recovery), then
 * OnGatedClick. That handler needs the box ticked before it switches to phone, QQ or WeChat login,
 * registers a visitor or logs in by password. Login steps that succeed end in RouteAfterLogin, and
 * each showing resets the form.
 */
#include "session/SessionApi.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/login/CNormalWnd.h"

#include "net/CGameApi.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/login/LoginWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {}  // namespace

CNormalWnd::CNormalWnd(HWND owner) : CWndBaseVirtual(owner, WndKind::NormalLogin) {}

std::wstring CNormalWnd::GetWindowClassName() const { return L"login_normal"; }

std::wstring CNormalWnd::GetSkinFile() { return L"login_normal.xml"; }

kit::LRESULT CNormalWnd::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // A non-zero wParam means the window is being shown; hiding is passed on untouched, and the base
  // always gets the message.
  if (message == kit::WM_SHOWWINDOW && wParam != 0) {
    OnShown();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CNormalWnd::InitWindow() {
  stats::StaticWrapper::Instance().Report(L"Open_CNormalWnd", L"Success");
  // form_ stays empty until here, which is why OnShown and FirstField test it.
  form_.emplace(*this);
  CWndBaseVirtual::InitWindow();
}

void CNormalWnd::Notify(kit::Notification& notification) {
  CheckThread("CNormalWnd::Notify");
  if (notification.sType == kit::kNotifyClick) {
    (void)OnClick(notification.SenderName(), notification.pSender);
  }
}

bool CNormalWnd::OnClick(const std::wstring& name, kit::Control* sender) {
  // The form claims its agreement clicks first, so the toggle and the pages work whether or not
  // the box is ticked.
  if (form_->OnAgreementClick(name)) {
    return true;
  }
  if (name == L"close_btn") {
    OnClose();
  } else if (name == L"ImmRegister") {
    SwitchTo(WndKind::ImmediateRegister);
  } else if (name == L"forgetPSW") {
    OnForgotPassword(sender);
  } else {
    // Anything else goes to the gated handler, whose false marks a control that is not this
    // window's.
    return OnGatedClick(name, sender);
  }
  return true;
}

bool CNormalWnd::OnGatedClick(const std::wstring& name, kit::Control* sender) {
  if (!PasswordForm::IsGated(name)) {
    return false;
  }
  // An unticked box swallows the click: it counts as handled, and nothing is sent or switched.
  if (!form_->AgreementAccepted()) {
    return true;
  }
  auto& api = session::SessionApi::Instance();
  if (name == L"PHlogin") {
    SwitchTo(WndKind::PhoneLogin);
  } else if (name == L"WXlogin") {
    SwitchToWebLogin(GetOwner(), WndKind::WeChatLogin, api.WeChatWebLoginUrl("0"));
  } else if (name == L"QQlogin") {
    SwitchToWebLogin(GetOwner(), WndKind::QQLogin, api.QQWebLoginUrl("0"));
  } else if (name == L"Register") {
    OnVisitorRegister(sender);
  } else {
    // Every gated name not matched above is treated as the password login button.
    OnPasswordLogin(sender);
  }
  return true;
}

void CNormalWnd::OnClose() {
  // The session hears that the login ended without success only in login mode, before the owner
  // gets WM_CLOSE.
  if (InLoginMode()) {
    session::CSessionMgr::Instance().OnLoginFinish(false);
  }
  kit::PostMessageW(GetOwner(), kit::WM_CLOSE, 0, 0);
}

void CNormalWnd::OnPasswordLogin(kit::Control* button) {
  bool completed = false;
  int32_t errnoValue = 1;
  // When LogIn returns false, FinishLoginStep is skipped, so no server result is read.
  if (form_->LogIn(completed, errnoValue)) {
    FinishLoginStep(button, completed, errnoValue);
  }
}

void CNormalWnd::OnVisitorRegister(kit::Control* button) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().VisitorRegister(errnoValue);
  FinishLoginStep(button, completed, errnoValue);
}

void CNormalWnd::FinishLoginStep(kit::Control* control, bool completed, int32_t errnoValue) {
  if (!ServerCallSucceeded(*this, control, completed, errnoValue)) {
    return;
  }
  RouteAfterLogin(true, GetOwner(), 2, nullptr, true);
}

void CNormalWnd::OnForgotPassword(kit::Control* link) {
  // The switch happens only if the form handed the account over; otherwise the window stays.
  if (form_->HandAccountToRecovery(link)) {
    SwitchTo(WndKind::ForgotPassword);
  }
}

void CNormalWnd::OnShown() {
  if (!form_) {
    return;  // not initialised yet: nothing typed to clear
  }
  form_->Reset();
}

void CNormalWnd::SwitchTo(WndKind kind, kit::LPARAM argument) {
  // Posted, so the owner switches after the click handler returns; the argument defaults to 0.
  kit::PostMessageW(GetOwner(), ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), argument);
}

}  // namespace orrin::ui
