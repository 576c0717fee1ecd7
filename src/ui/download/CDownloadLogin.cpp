/*
 * Runs the downloader's login page on top of a PasswordForm that is created in InitWindow. Notify
 * passes clicks to OnClick. OnClick first lets the form handle agreement clicks, then deals with
 * the buttons that need no agreement. Every other name goes to OnGatedClick, which acts only when
 * the form calls the name gated and the agreement is accepted. Server-backed steps go through
 * FinishLoginStep, which reports the outcome and hands a success to RouteAfterLogin. Window
 * changes are posted to the owner as switch messages. Each time the window is shown again, the
 * form is reset.
 */
#include "ui/download/CDownloadLogin.h"

#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/download/DownloaderLinks.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/SdkMessages.h"
#include "ui/login/LoginWindowSupport.h"

namespace orrin::ui {

namespace {

// Every event of this page goes to the statistics sink, with "Success" as the default message.
void Report(const std::wstring& action, const std::wstring& message = L"Success") {
  stats::StaticWrapper::Instance().Report(action, message);
}

}  // namespace

CDownloadLogin::CDownloadLogin(HWND owner) : CWndBaseVirtual(owner, WndKind::DownloadWnd) {}

std::wstring CDownloadLogin::GetWindowClassName() const { return L"download_login"; }

std::wstring CDownloadLogin::GetSkinFile() { return L"download_login.xml"; }

kit::LRESULT CDownloadLogin::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // A nonzero wParam with WM_SHOWWINDOW means the window is being shown, not hidden.
  if (message == kit::WM_SHOWWINDOW && wParam != 0) {
    OnShown();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CDownloadLogin::InitWindow() {
  Report(L"Open_CDownloadWnd");
  // OnClick dereferences form_ without a check, so the form must exist before any click can
  // arrive.
  form_.emplace(*this);
  form_->Empty();
  CWndBaseVirtual::InitWindow();
}

void CDownloadLogin::Notify(kit::Notification& notification) {
  CheckThread("CDownloadLogin::Notify");
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName(), notification.pSender);
  }
}

void CDownloadLogin::OnClick(const std::wstring& name, kit::Control* sender) {
  if (form_->OnAgreementClick(name)) {
    return;
  }
  if (name == L"close_btn") {
    OnClose();
  } else if (name == L"min_btn") {
    MinimiseWindowSet(GetOwner());
  } else if (name == L"HomeBtn") {
    OpenHomePage();
  } else if (name == L"ServiceBtn") {
    OpenServiceChat();
  } else if (name == L"ImmRegister") {
    SwitchTo(WndKind::ImmediateRegister);
  } else if (name == L"forgetPSW") {
    OnForgotPassword(sender);
  } else {
    OnGatedClick(name, sender);
  }
}

void CDownloadLogin::OnGatedClick(const std::wstring& name, kit::Control* sender) {
  // A name that is neither handled above nor gated is dropped silently. A gated one needs the
  // agreement ticked.
  if (!PasswordForm::IsGated(name) || !form_->AgreementAccepted()) {
    return;
  }
  auto& api = session::SessionApi::Instance();
  if (name == L"PHlogin") {
    Report(L"CDownloadLogin_PHLogin");
    SwitchTo(WndKind::PhoneLogin);
  } else if (name == L"WXlogin") {
    const std::string address = api.WeChatWebLoginUrl("0");
    Report(L"CDownloadLogin_WXLogin");
    SwitchToWebLogin(GetOwner(), WndKind::WeChatLogin, address);
  } else if (name == L"QQlogin") {
    const std::string address = api.QQWebLoginUrl("0");
    Report(L"CDownloadLogin_QQLogin");
    SwitchToWebLogin(GetOwner(), WndKind::QQLogin, address);
  } else if (name == L"Register") {
    OnVisitorRegister(sender);
  } else {
    // Any remaining gated name is taken as the password login.
    OnPasswordLogin(sender);
  }
}

void CDownloadLogin::OnClose() {
  if (!ConfirmDownloaderClose(GetHWND())) {
    return;
  }
  Report(L"CDownloadLogin_CloseConfirm");
  if (InLoginMode()) {
    session::CSessionMgr::Instance().OnLoginFinish(false);
  }
  // Only the window set closes; the download goes on.
  kit::PostMessageW(GetOwner(), kit::WM_CLOSE, 0, 0);
}

void CDownloadLogin::OnPasswordLogin(kit::Control* button) {
  bool completed = false;
  int32_t errnoValue = 1;
  // FinishLoginStep runs only when LogIn returns true. LogIn fills completed and errnoValue as
  // outputs.
  if (form_->LogIn(completed, errnoValue)) {
    FinishLoginStep(button, L"CDownloadLogin_NormalLogin", completed, errnoValue);
  }
}

void CDownloadLogin::OnVisitorRegister(kit::Control* button) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().VisitorRegister(errnoValue);
  FinishLoginStep(button, L"CDownloadLogin_VisitorRegister", completed, errnoValue);
}

void CDownloadLogin::FinishLoginStep(kit::Control* control, const std::wstring& eventPrefix, bool completed,
                                     int32_t errnoValue) {
  // Reports go out before the gate below, so every outcome is counted. For example, completed
  // false gives "CDownloadLogin_NormalLogin_NetFail", and completed true with code 1005 gives
  // "..._Fail" with message "1005".
  if (!completed) {
    Report(eventPrefix + L"_NetFail");
  } else if (errnoValue != 0) {
    Report(eventPrefix + L"_Fail", std::to_wstring(errnoValue));
  } else {
    Report(eventPrefix + L"_Success");
  }
  if (!ServerCallSucceeded(*this, control, completed, errnoValue)) {
    return;
  }
  // Only a step that passed ServerCallSucceeded reaches the routing.
  RouteAfterLogin(true, GetOwner(), kEndFlow, nullptr, true);
}

void CDownloadLogin::OnForgotPassword(kit::Control* link) {
  if (form_->HandAccountToRecovery(link)) {
    SwitchTo(WndKind::ForgotPassword);
  }
}

void CDownloadLogin::OnShown() {
  // WM_SHOWWINDOW can arrive before InitWindow has created the form.
  if (!form_) {
    return;
  }
  form_->Reset();
}

void CDownloadLogin::SwitchTo(WndKind kind) {
  // The kind travels in WPARAM; the owner, the background window, carries out the switch.
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), 0);
}

}  // namespace orrin::ui
