/*
 * Binds the shared password form to its window's controls and carries out what both login windows
 * do with them. The constructor resolves each control once and keeps references to it, so the form
 * must not outlive its window. LogIn runs the input checks before anything is sent.
 * HandAccountToRecovery and Reset write the session state that later windows read.
 */
#include "ui/login/PasswordForm.h"

#include <string_view>

#include "base/Text.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/ChildWindowSupport.h"
#include "ui/login/LoginInputChecks.h"
#include "ui/login/LoginWindowSupport.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kRecoveryNeedsAccount = L"找回密码前,请先输入账户名!";

}  // namespace

PasswordForm::PasswordForm(CWndBaseVirtual& window)
    : window_(window),
      agreement_(window.GetPaintManager().RequireControl<kit::Option>(L"ck_sel_protocol")),
      account_(window.GetPaintManager().RequireControl<kit::RichEdit>(L"accEdit")),
      password_(window.GetPaintManager().RequireControl<kit::RichEdit>(L"pswEdit")) {
  (void)window.GetPaintManager().RequireControl<kit::Control>(L"ConfirmLogin");
  // The login button is looked up just above only so that a layout without it fails at
  // construction; nothing keeps a reference to it.
  SetUpField(account_, kFieldHint, 0, false);
  SetUpField(password_, kPasswordHint, kFieldLimit, true);
}

bool PasswordForm::OnAgreementClick(const std::wstring& name) {
  if (name == L"LoginPolicy") {
    // The label toggles the box by hand, so clicking the text behaves like clicking the box.
    agreement_.SetSelected(!agreement_.IsSelected());
  } else if (name == L"PrivacyPolicy") {
    OpenAgreementPage(kPrivacyPagePath);
  } else if (name == L"ServiceAgreement") {
    OpenAgreementPage(kServicePagePath);
  } else {
    return false;
  }
  return true;
}

bool PasswordForm::IsGated(const std::wstring& name) {
  return name == L"PHlogin" || name == L"WXlogin" || name == L"QQlogin" || name == L"Register" ||
         name == L"ConfirmLogin";
}

bool PasswordForm::AgreementAccepted() { return ui::AgreementAccepted(window_, agreement_); }

bool PasswordForm::LogIn(bool& completed, int32_t& errnoValue) {
  if (!CheckLoginInput(window_, account_, password_)) {
    return false;
  }
  const std::string name = base::WideToUtf8(account_.GetText());
  // The password leaves the form only after it is encrypted with the session's public key; the
  // account name goes as typed, converted to UTF-8.
  const std::string encrypted =
      net::EncryptPassword(session::CSessionMgr::Instance().Pubkey(), base::WideToUtf8(password_.GetText()));
  completed = session::SessionApi::Instance().NormalLogin(errnoValue, name, encrypted);
  // Returns true even when the exchange did not complete; the caller reads completed and
  // errnoValue to tell a network failure from a server refusal.
  return true;
}

bool PasswordForm::HandAccountToRecovery(kit::Control* link) {
  auto& session = session::CSessionMgr::Instance();
  const std::wstring& account = account_.GetText();
  if (account.empty()) {
    window_.ShowErrorTip(link, kRecoveryNeedsAccount);
    // The name is cleared so the recovery window cannot pick up a name left from an earlier
    // attempt.
    session.EditUser([](net::UserInfo& user) { user.username.clear(); });
    return false;
  }
  session.EditUser([&account](net::UserInfo& user) { user.username = base::WideToUtf8(account); });
  return true;
}

void PasswordForm::Empty() {
  account_.SetText(L"");
  password_.SetText(L"");
}

void PasswordForm::Reset() {
  Empty();
  window_.FocusFirstField();
  session::CSessionMgr::Instance().OnLogoutFinish(false);
}

}  // namespace orrin::ui
