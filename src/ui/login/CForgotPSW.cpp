/*
 * Resets a password by e-mail in three stages. First the typed address is checked and a code is
 * sent. Then the code, typed into the same field, is verified. Finally a new password is entered
 * twice, encrypted with the session's public key, and sent with the stored address and code. The
 * stage decides what Next does, which controls show and whether timer ticks reach the resend
 * countdown. Each show or hide restarts the address stage.
 */
#include "session/SessionApi.h"
#include "ui/login/CForgotPSW.h"

#include <string_view>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/login/LoginWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kEmailHint = L"请输入绑定的邮箱";
constexpr std::wstring_view kEmailStageTitle = L"忘记密码？";
constexpr std::wstring_view kEmailStageSubtitle = L"通过已绑定邮箱可快速重置密码";
constexpr std::wstring_view kCodeStageTitle = L"输入验证码";
constexpr std::wstring_view kCodeSentPrefix = L"已发送至 ";
constexpr std::wstring_view kAccountPrefix = L"账号 ";
constexpr std::wstring_view kAddressRefusal = L"邮箱地址不匹配或为空!";
constexpr std::wstring_view kCodeMissing = L"邮箱验证码不能为空!";
constexpr std::wstring_view kPasswordsDiffer = L"两次输入的密码不一致";
constexpr std::wstring_view kPasswordTooShort = L"密码需8位以上";
constexpr size_t kMinPasswordLength = 8;
// The code type the server sends and checks for a password reset.
constexpr char kForgetPurpose[] = "forget";

// Both overlaid fields of a row get the same hint, limit and tab behaviour, so toggling the plain
// view changes only the masking.
void SetUpPasswordRow(const PasswordRow& row, bool wantTab) {
  SetUpField(row.Masked(), kPasswordHint, kFieldLimit, wantTab);
  SetUpField(row.Plain(), kPasswordHint, kFieldLimit, wantTab);
}

}  // namespace

CForgotPSW::CForgotPSW(HWND owner) : CWndBaseVirtual(owner, WndKind::ForgotPassword) {}

std::wstring CForgotPSW::GetWindowClassName() const { return L"forgot_password"; }

std::wstring CForgotPSW::GetSkinFile() { return L"forgot_password.xml"; }

kit::LRESULT CForgotPSW::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // Timer 1001 is consumed here and never passed on; outside the email stage each tick is one
  // countdown step.
  if (message == kit::WM_TIMER && wParam == ResendCountdown::kTimerId) {
    if (stage_ != Stage::Email) {
      countdown_.Step();
    }
    return 0;
  }
  // The message still reaches the base class after the stage is reset.
  if (message == kit::WM_SHOWWINDOW) {
    OnShownOrHidden();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CForgotPSW::InitWindow() {
  CheckThread("CForgotPSW::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CForgotPSW", L"Success");
  FindControls();
  SetUpFields();
  // Attach needs the button FindControls just found and must precede ShowEmailStage, whose Stop
  // would otherwise do nothing.
  countdown_.Attach(GetHWND(), *codeAgain_);
  ShowEmailStage();
  PostSizeMessage();
  CWndBaseVirtual::InitWindow();
}

void CForgotPSW::FindControls() {
  auto& paint = GetPaintManager();
  emailEdit_ = &paint.RequireControl<kit::RichEdit>(L"emailEdit");
  title_ = &paint.RequireControl<kit::Control>(L"forgot_text");
  subtitle_ = &paint.RequireControl<kit::Control>(L"reset_psw");
  emailIcon_ = &paint.RequireControl<kit::Control>(L"eMail");
  nextStep_ = &paint.RequireControl<kit::Control>(L"NextStep");
  codeAgain_ = &paint.RequireControl<kit::Button>(L"GetCodeRepet");
  passwordGroup_ = &paint.RequireControl<kit::Control>(L"reset_psw_group");
  newPassword_.emplace(paint.RequireControl<kit::RichEdit>(L"newPswEditLock"),
                       paint.RequireControl<kit::RichEdit>(L"newPswEditUnLock"));
  repeatPassword_.emplace(paint.RequireControl<kit::RichEdit>(L"newPswEditLock1"),
                          paint.RequireControl<kit::RichEdit>(L"newPswEditUnLock1"));
}

void CForgotPSW::SetUpFields() {
  // The address has no limit of its own; the server judges it.
  SetUpField(*emailEdit_, kEmailHint, 0, false);
  SetUpPasswordRow(*newPassword_, false);
  // The repeat row keeps the tab key, so it does not pass the focus on.
  SetUpPasswordRow(*repeatPassword_, true);
}

void CForgotPSW::Notify(kit::Notification& notification) {
  CheckThread("CForgotPSW::Notify");
  if (notification.sType == kit::kNotifyClick) {
    (void)OnClick(notification.SenderName(), notification.pSender);
  }
}

// Returns false for a click on a control it does not handle; Notify ignores the result.
bool CForgotPSW::OnClick(const std::wstring& name, kit::Control* sender) {
  if (name == L"NextStep") {
    OnNextStep(sender);
  } else if (name == L"GetCodeRepet") {
    OnRequestCodeAgain(sender);
  } else if (name == L"ChangePsw_btn") {
    OnResetPassword(sender);
  } else if (name == L"ShowPsw") {
    newPassword_->TogglePlainView();
  } else if (name == L"ShowPsw1") {
    repeatPassword_->TogglePlainView();
  } else if (name == L"return_btn" || name == L"close_btn") {
    OnLeave();
  } else {
    return false;
  }
  return true;
}

// Next does nothing in the new-password stage, where the button is hidden.
void CForgotPSW::OnNextStep(kit::Control* button) {
  if (stage_ == Stage::Email) {
    OnRequestCode(button);
  } else if (stage_ == Stage::Code) {
    OnCheckCode(button);
  }
}

bool CForgotPSW::AddressMatchesSession(const std::string& typed) const {
  const std::string bound = session::CSessionMgr::Instance().User().user_email;
  // Without a bound address in the session (opened from the login window) the server decides.
  return bound.empty() ? !typed.empty() : typed == bound;
}

void CForgotPSW::OnRequestCode(kit::Control* button) {
  // The account name is read at the first step; the reset sends it and the last stage shows it.
  accountName_ = session::CSessionMgr::Instance().User().username;
  const std::string typed = base::WideToUtf8(emailEdit_->GetText());
  if (!AddressMatchesSession(typed)) {
    ShowErrorTip(button, kAddressRefusal);
    return;
  }
  // Starting at 1 means an errno the call leaves unset counts as a failure.
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().SendMailCode(errnoValue, typed, kForgetPurpose);
  if (!ServerCallSucceeded(*this, button, completed, errnoValue)) {
    return;
  }
  // The address is stored only once the server has accepted it; resends and verification use this
  // copy, not the field.
  email_ = typed;
  ShowCodeStage();
}

void CForgotPSW::OnRequestCodeAgain(kit::Control* button) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().SendMailCode(errnoValue, email_, kForgetPurpose);
  // Only a code that went out blocks the button for a minute.
  if (ServerCallSucceeded(*this, button, completed, errnoValue)) {
    countdown_.Start();
  }
}

void CForgotPSW::OnCheckCode(kit::Control* button) {
  // In the code stage the address field holds the code, so its text is read as the code.
  const std::string typed = base::WideToUtf8(emailEdit_->GetText());
  if (typed.empty()) {
    ShowErrorTip(button, kCodeMissing);
    return;
  }
  code_ = typed;
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().VerifyMailCode(errnoValue, email_, code_);
  if (ServerCallSucceeded(*this, button, completed, errnoValue)) {
    ShowNewPasswordStage();
  }
}

void CForgotPSW::OnResetPassword(kit::Control* button) {
  // Both rows are read through Text, so whichever field is visible counts.
  const std::wstring& password = newPassword_->Text();
  if (password != repeatPassword_->Text()) {
    ShowErrorTip(button, kPasswordsDiffer);
    return;
  }
  // Matching is checked before length, so two different short entries get the mismatch tip;
  // "abc1234" typed twice is 7 characters and is refused.
  if (password.size() < kMinPasswordLength) {
    ShowErrorTip(button, kPasswordTooShort);
    return;
  }
  auto& session = session::CSessionMgr::Instance();
  // An unreadable key gives an empty password; the server's answer then decides.
  const std::string encrypted = net::EncryptPassword(session.Pubkey(), base::WideToUtf8(password));
  int32_t errnoValue = 1;
  const bool completed =
      session::SessionApi::Instance().SetPassword(errnoValue, accountName_, encrypted, email_, code_);
  if (!ServerCallSucceeded(*this, button, completed, errnoValue)) {
    return;
  }
  // The payment flow has no window to return to: the window stays as it is.
  const auto mode = session.mode.load();
  if (mode != session::SessionMode::PayPage) {
    SwitchTo(ReturnKindForMode(mode));
  }
}

void CForgotPSW::OnLeave() {
  // Stopping first kills the timer, so it does not keep ticking for a window that is switched
  // away.
  countdown_.Stop();
  // Unlike a successful reset, leaving switches away in every mode, the payment mode included.
  SwitchTo(ReturnKindForMode(session::CSessionMgr::Instance().mode.load()));
}

void CForgotPSW::ShowEmailStage() {
  stage_ = Stage::Email;
  title_->SetText(kEmailStageTitle);
  title_->SetVisible(true);
  subtitle_->SetText(kEmailStageSubtitle);
  subtitle_->SetVisible(true);
  // Clearing the field drops any address or code from an earlier run.
  emailEdit_->SetText(L"");
  emailEdit_->SetVisible(true);
  emailIcon_->SetVisible(true);
  nextStep_->SetVisible(true);
  codeAgain_->SetVisible(false);
  // Stop also resets the seconds to 60 for the next code stage.
  countdown_.Stop();
  passwordGroup_->SetVisible(false);
}

void CForgotPSW::ShowCodeStage() {
  stage_ = Stage::Code;
  title_->SetText(kCodeStageTitle);
  title_->SetVisible(true);
  subtitle_->SetText(std::wstring(kCodeSentPrefix) + base::Utf8ToWide(email_));
  subtitle_->SetVisible(true);
  // The address field now takes the code.
  emailEdit_->SetText(L"");
  emailEdit_->SetHintText(L"");
  emailEdit_->SetVisible(true);
  emailIcon_->SetVisible(false);
  nextStep_->SetVisible(true);
  codeAgain_->SetVisible(true);
  // The one-minute wait starts at once, since a code was just sent.
  countdown_.Start();
  passwordGroup_->SetVisible(false);
}

void CForgotPSW::ShowNewPasswordStage() {
  stage_ = Stage::NewPassword;
  title_->SetText(std::wstring(kAccountPrefix) + base::Utf8ToWide(accountName_));
  title_->SetVisible(true);
  emailEdit_->SetVisible(false);
  nextStep_->SetVisible(false);
  codeAgain_->SetVisible(false);
  countdown_.Stop();
  subtitle_->SetVisible(false);
  passwordGroup_->SetVisible(true);
}

void CForgotPSW::OnShownOrHidden() {
  if (!repeatPassword_) {
    return;  // the controls are not all found yet: InitWindow shows the first stage
  }
  // Any WM_SHOWWINDOW, hide as well as show, returns to the email stage and clears what was typed.
  ShowEmailStage();
  PostSizeMessage();
}

// Posted, not sent, so the resize is handled after the current message finishes.
void CForgotPSW::PostSizeMessage() { kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0); }

// The switch goes to the owner with argument 0.
void CForgotPSW::SwitchTo(WndKind kind) {
  kit::PostMessageW(GetOwner(), ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), 0);
}

}  // namespace orrin::ui
