#include "ui/download/CDownloadLogin.h"

#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/download/DownloaderLinks.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/SdkMessages.h"
#include "ui/login/LoginInputChecks.h"
#include "ui/login/LoginWindowSupport.h"

namespace orrin::ui {

namespace {

void Report(const std::wstring& action, const std::wstring& message = L"Success") {
  stats::StaticWrapper::Instance().Report(action, message);
}

}  // namespace

CDownloadLogin::CDownloadLogin(HWND owner) : CWndBaseVirtual(owner, WndKind::DownloadWnd) {}

std::wstring CDownloadLogin::GetWindowClassName() const { return L"download_login"; }

std::wstring CDownloadLogin::GetSkinFile() { return L"download_login.xml"; }

kit::LRESULT CDownloadLogin::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (message == WM_SDK_FOCUS_FIRST) {
    GetPaintManager().SetFocus(account_);
    return 0;
  }
  if (message == kit::WM_SHOWWINDOW && wParam != 0) {
    OnShown();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CDownloadLogin::InitWindow() {
  Report(L"Open_CDownloadWnd");
  auto& paint = GetPaintManager();
  agreement_ = &paint.RequireControl<kit::Option>(L"ck_sel_protocol");
  account_ = &paint.RequireControl<kit::RichEdit>(L"accEdit");
  password_ = &paint.RequireControl<kit::RichEdit>(L"pswEdit");
  loginButton_ = &paint.RequireControl<kit::Control>(L"ConfirmLogin");
  SetUpField(*account_, kFieldHint, 0, false);
  SetUpField(*password_, kPasswordHint, kFieldLimit, true);
  account_->SetText(L"");
  password_->SetText(L"");
  CWndBaseVirtual::InitWindow();
}

void CDownloadLogin::Notify(kit::Notification& notification) {
  CheckThread("CDownloadLogin::Notify");
  if (notification.sType == kit::kNotifyWindowInit) {
    kit::PostMessageW(GetHWND(), WM_SDK_FOCUS_FIRST, 0, 0);
    return;
  }
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName(), notification.pSender);
  }
}

void CDownloadLogin::OnClick(const std::wstring& name, kit::Control* sender) {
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
  } else if (name == L"LoginPolicy") {
    agreement_->SetSelected(!agreement_->IsSelected());
  } else if (name == L"PrivacyPolicy") {
    OpenAgreementPage(kPrivacyPagePath);
  } else if (name == L"ServiceAgreement") {
    OpenAgreementPage(kServicePagePath);
  } else if (name == L"forgetPSW") {
    OnForgotPassword(sender);
  } else {
    OnGatedClick(name, sender);
  }
}

void CDownloadLogin::OnGatedClick(const std::wstring& name, kit::Control* sender) {
  const bool gated = name == L"PHlogin" || name == L"WXlogin" || name == L"QQlogin" || name == L"Register" ||
                     name == L"ConfirmLogin";
  if (!gated || !AgreementAccepted(*this, *agreement_)) {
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
  if (!CheckLoginInput(*this, *account_, *password_)) {
    return;
  }
  int32_t errnoValue = 1;
  const bool completed = PasswordLogin(*account_, *password_, errnoValue);
  FinishLoginStep(button, L"CDownloadLogin_NormalLogin", completed, errnoValue);
}

void CDownloadLogin::OnVisitorRegister(kit::Control* button) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().VisitorRegister(errnoValue);
  FinishLoginStep(button, L"CDownloadLogin_VisitorRegister", completed, errnoValue);
}

void CDownloadLogin::FinishLoginStep(kit::Control* control, const std::wstring& eventPrefix, bool completed,
                                     int32_t errnoValue) {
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
  RouteAfterLogin(true, GetOwner(), kEndFlow, nullptr, true);
}

void CDownloadLogin::OnForgotPassword(kit::Control* link) {
  if (HandAccountToRecovery(*this, link, account_->GetText())) {
    SwitchTo(WndKind::ForgotPassword);
  }
}

void CDownloadLogin::OnShown() {
  if (account_ == nullptr) {
    return;
  }
  ResetLoginForm(GetHWND(), *account_, *password_);
}

void CDownloadLogin::SwitchTo(WndKind kind) {
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), 0);
}

}  // namespace orrin::ui
