/*
 * Runs the registration window. InitWindow looks up the agreement box and the account, password
 * and confirmation fields, and sets their hints and limits. Notify sends each click to close,
 * confirm, the agreement toggle or an agreement page. OnConfirm checks the box, then the input,
 * then encrypts the UTF-8 password with the session's public key. It calls AccountBind or
 * NormalRegister depending on bindMode_, and only a call that succeeded hands over to
 * RouteAfterLogin.
 */
#include "session/SessionApi.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/login/CImmediateRegister.h"

#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/login/LoginInputChecks.h"
#include "ui/login/LoginWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

CImmediateRegister::CImmediateRegister(HWND owner) : CWndBaseVirtual(owner, WndKind::ImmediateRegister) {}

std::wstring CImmediateRegister::GetWindowClassName() const { return L"ImmRegister"; }

std::wstring CImmediateRegister::GetSkinFile() { return L"ImmRegister.xml"; }

void CImmediateRegister::InitWindow() {
  stats::StaticWrapper::Instance().Report(L"Open_CImmediateRegister", L"Success");
  auto& paint = GetPaintManager();
  // RequireControl runs before the fields are set up, so the pointers below are valid for every
  // later click.
  agreement_ = &paint.RequireControl<kit::Option>(L"ck_sel_protocol");
  account_ = &paint.RequireControl<kit::RichEdit>(L"accEdit");
  password_ = &paint.RequireControl<kit::RichEdit>(L"pswEdit");
  confirmation_ = &paint.RequireControl<kit::RichEdit>(L"pswConfirmEdit");
  SetUpField(*account_, kFieldHint, kFieldLimit, false);
  SetUpField(*password_, kPasswordHint, kFieldLimit, false);
  SetUpField(*confirmation_, kPasswordHint, kFieldLimit, true);
  CWndBaseVirtual::InitWindow();
}

void CImmediateRegister::Notify(kit::Notification& notification) {
  CheckThread("CImmediateRegister::Notify");
  // Only clicks are handled; every other notification type is dropped here.
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring& name = notification.SenderName();
  if (name == L"close_btn") {
    OnClose();
  } else if (name == L"ConfirmRegister") {
    OnConfirm(notification.pSender);
  } else if (name == L"RegisterPolicy") {
    // The policy text toggles the box itself, so clicking the words ticks or clears it like the
    // box does.
    agreement_->SetSelected(!agreement_->IsSelected());
  } else if (name == L"PrivacyPolicy") {
    OpenAgreementPage(kPrivacyPagePath);
  } else if (name == L"ServiceAgreement") {
    OpenAgreementPage(kServicePagePath);
  }
}

void CImmediateRegister::OnClose() {
  // Posted rather than sent, so the owner switches windows after this click handler has returned;
  // wParam carries the kind and lParam is 0.
  kit::PostMessageW(GetOwner(), ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(ReturnKindForMode()), 0);
}

void CImmediateRegister::OnConfirm(kit::Control* button) {
  if (!AgreementAccepted(*this, *agreement_)) {
    return;
  }
  if (!CheckRegistrationInput(*this, *account_, *password_, *confirmation_)) {
    return;
  }
  const std::string account = base::WideToUtf8(account_->GetText());
  const std::string password = base::WideToUtf8(password_->GetText());
  // An unreadable key gives an empty password; the server's answer then decides.
  const std::string encrypted = net::EncryptPassword(session::CSessionMgr::Instance().Pubkey(), password);
  auto& api = session::SessionApi::Instance();
  // Starts non-zero, so a call that never sets it is not taken for the success value 0.
  int32_t errnoValue = 1;
  const bool completed =
      bindMode_ ? api.AccountBind(errnoValue, account, encrypted) : api.NormalRegister(errnoValue, account, encrypted);
  // Both the call's completion and its errno decide; on failure the window and what was typed stay
  // as they are.
  if (!ServerCallSucceeded(*this, button, completed, errnoValue)) {
    return;
  }
  // The session fetches the user record first; from the account centre it returns there.
  RouteAfterLogin(true, GetOwner(), 1, nullptr, false);
}

}  // namespace orrin::ui
