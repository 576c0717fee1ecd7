/*
 * Walks the user through binding an e-mail address in three stages shown one at a time: the
 * address, the code mailed to it, and the success page. Each server request is checked by
 * ServerCallSucceeded, and a failed one leaves the stage as it was. The address the code went to
 * is kept in email_ for the resend and the binding, and a successful binding writes it into the
 * session user.
 */
#include "ui/account/CBindEmail.h"

#include <string_view>

#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/ChildWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kEmailHint = L"请输入邮箱账号";
constexpr int kEmailLimit = 100;
constexpr int kCodeLimit = 16;
constexpr std::wstring_view kEmailMissing = L"邮箱不能为空";
constexpr std::wstring_view kCodeMissing = L"验证码不能为空";
constexpr std::wstring_view kSentPrefix = L"已发送至 ";
constexpr std::wstring_view kAccountPrefix = L"账号 ";
constexpr std::wstring_view kNoAccount = L"账号 --";
// The code type the server sends and checks for a binding.
constexpr char kBindPurpose[] = "bind";

}  // namespace

CBindEmail::CBindEmail(HWND owner) : CWndBaseVirtual(owner, WndKind::EmailBind) {}

std::wstring CBindEmail::GetWindowClassName() const { return L"Bind_email"; }

std::wstring CBindEmail::GetSkinFile() { return L"Bind_email.xml"; }

kit::LRESULT CBindEmail::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // Ticks of this timer are consumed here. In the e-mail stage the countdown has been stopped, and
  // a late tick is ignored, because a step from a stopped countdown would count down and arm the
  // timer again.
  if (message == kit::WM_TIMER && wParam == ResendCountdown::kTimerId) {
    if (stage_ != Stage::Email) {
      countdown_.Step();
    }
    return 0;
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CBindEmail::InitWindow() {
  CheckThread("CBindEmail::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CBindEmail", L"Success");
  const session::UserInfo user = session::CSessionMgr::Instance().User();
  userName_ = base::Utf8ToWide(user.username);
  email_ = base::Utf8ToWide(user.user_email);
  // The controls are looked up first, since every following call uses the stored pointers.
  FindControls();
  SetUpField(*emailEdit_, kEmailHint, kEmailLimit, false);
  SetUpField(*codeEdit_, L"", kCodeLimit, true);
  // Attached before ShowEmailStage, because an unattached countdown ignores Stop and the shared
  // armed flag would stay as it was.
  countdown_.Attach(GetHWND(), *codeAgain_);
  ShowEmailStage();
  kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
  CWndBaseVirtual::InitWindow();
}

void CBindEmail::FindControls() {
  auto& paint = GetPaintManager();
  emailStage_ = &paint.RequireControl<kit::Control>(L"InputEmail");
  codeStage_ = &paint.RequireControl<kit::Control>(L"InputEmailCode");
  boundStage_ = &paint.RequireControl<kit::Control>(L"BindSucceed");
  codeAgain_ = &paint.RequireControl<kit::Button>(L"GetCodeRepet");
  emailEdit_ = &paint.RequireControl<kit::RichEdit>(L"emailEdit");
  codeEdit_ = &paint.RequireControl<kit::RichEdit>(L"verifyCodeEdit");
  sentText_ = &paint.RequireControl<kit::Control>(L"send_email_text");
  accountText_ = &paint.RequireControl<kit::Control>(L"Acc_text");
  close_ = &paint.RequireControl<kit::Control>(L"close_btn");
}

void CBindEmail::Notify(kit::Notification& notification) {
  CheckThread("CBindEmail::Notify");
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName());
  }
}

void CBindEmail::OnClick(const std::wstring& name) {
  if (name == L"NextStep") {
    OnRequestCode();
  } else if (name == L"NextStep1") {
    OnBind();
  } else if (name == L"GetCodeRepet") {
    OnRequestCodeAgain();
  } else if (name == L"return_btn") {
    OnReturn();
  } else if (name == L"close_btn") {
    countdown_.Stop();
    BackToAccountCentre();
  } else if (name == L"Comfirm_btn") {
    BackToAccountCentre();
  }
}

void CBindEmail::OnRequestCode() {
  const std::wstring typed = emailEdit_->GetText();
  if (typed.empty()) {
    ShowErrorTip(emailEdit_, kEmailMissing);
    return;
  }
  int32_t errnoValue = 1;
  const bool completed =
      session::SessionApi::Instance().SendMailCode(errnoValue, base::WideToUtf8(typed), kBindPurpose);
  if (!ServerCallSucceeded(*this, emailEdit_, completed, errnoValue)) {
    return;
  }
  stage_ = Stage::Code;
  boundStage_->SetVisible(false);
  emailStage_->SetVisible(false);
  codeStage_->SetVisible(true);
  // The typed address is kept only once the server accepted the request, so the resend and the
  // binding use the address the code went to.
  email_ = typed;
  sentText_->SetText(std::wstring(kSentPrefix) + email_);
  countdown_.Start();
  close_->SetVisible(true);
}

void CBindEmail::OnRequestCodeAgain() {
  // The wait starts before the call, so a failed request still blocks the button for a minute.
  countdown_.Start();
  int32_t errnoValue = 1;
  const bool completed =
      session::SessionApi::Instance().SendMailCode(errnoValue, base::WideToUtf8(email_), kBindPurpose);
  (void)ServerCallSucceeded(*this, codeEdit_, completed, errnoValue);
}

void CBindEmail::OnBind() {
  const std::wstring code = codeEdit_->GetText();
  if (code.empty()) {
    ShowErrorTip(codeEdit_, kCodeMissing);
    return;
  }
  // The binding uses email_, the address the code was sent to, not whatever the e-mail field holds
  // now.
  const std::string email = base::WideToUtf8(email_);
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().BindMail(errnoValue, email, base::WideToUtf8(code));
  if (!ServerCallSucceeded(*this, codeEdit_, completed, errnoValue)) {
    return;
  }
  // The session copy is updated so the account centre, which repaints from the session when shown
  // again, shows the new address without another server call.
  session::CSessionMgr::Instance().EditUser([&email](session::UserInfo& user) { user.user_email = email; });
  stage_ = Stage::Bound;
  boundStage_->SetVisible(true);
  codeStage_->SetVisible(false);
  emailStage_->SetVisible(false);
  close_->SetVisible(false);
}

void CBindEmail::OnReturn() {
  // From the e-mail stage this leaves the window. From the code stage it goes back to the e-mail
  // stage, which stops the countdown. In the bound stage it does nothing.
  if (stage_ == Stage::Email) {
    countdown_.Stop();
    BackToAccountCentre();
  } else if (stage_ == Stage::Code) {
    ShowEmailStage();
  }
}

void CBindEmail::ShowEmailStage() {
  stage_ = Stage::Email;
  const bool bound = session::CSessionMgr::Instance().User().bind;
  // The bind flag is read from the session anew each time, but the name is the one captured at
  // InitWindow.
  accountText_->SetText(bound ? std::wstring(kAccountPrefix) + userName_ : std::wstring(kNoAccount));
  boundStage_->SetVisible(false);
  codeStage_->SetVisible(false);
  emailStage_->SetVisible(true);
  close_->SetVisible(true);
  // Stop clears the armed flag and enables the button again, so the next code request arms the
  // timer afresh.
  countdown_.Stop();
}

void CBindEmail::BackToAccountCentre() {
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::AccountSettings), 0);
}

}  // namespace orrin::ui
