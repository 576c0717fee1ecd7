/*
 * Runs the phone login window in two stages that share the code field: a phone stage for number
 * and SMS code, and a captcha stage for picture and answer. OnGetSmsCode checks the number and
 * calls RequestSmsCode without a captcha. If the request succeeds, the window goes back to the
 * phone stage and starts the countdown. Errno kCaptchaRequired extends captchaUrl_, takes its key
 * and downloads the picture, and only a picture that arrived opens the captcha stage. SendSmsCode
 * then repeats the request with the stored key and answer. OnPhoneLogin sends number, code,
 * captcha key and answer and the bind value, and success leads to RouteAfterLogin. Countdown timer
 * ticks arrive through HandleMessage.
 */
#include "session/SessionApi.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/login/CPhoneLogin.h"

#include <filesystem>
#include <system_error>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/ErrorCodeTable.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/login/LoginInputChecks.h"
#include "ui/login/LoginWindowSupport.h"
#include "ui/login/PhoneCaptcha.h"
#include "kit/ImageDescription.h"
#include "kit/Label.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kPhoneHint = L"请输入手机号";
constexpr std::wstring_view kCodeHint = L"请输入验证码";
// The code field holds either an SMS code or a captcha answer, so its limit switches between 6 and
// 10 with the stage.
constexpr int kPhoneLimit = 11;
constexpr int kSmsCodeLimit = 6;
constexpr int kCaptchaAnswerLimit = 10;

// Each pattern accepts from one character up to the field limit, so an empty field is always
// refused.
constexpr std::wstring_view kPhonePattern = L"^[0-9]{1,11}$";
constexpr std::wstring_view kSmsCodePattern = L"^[0-9]{1,6}$";
constexpr std::wstring_view kCaptchaPattern = L"^[A-Za-z0-9]{1,10}$";

constexpr std::wstring_view kPhoneRefusal = L"请正确输入11位手机号";
constexpr std::wstring_view kSmsCodeRefusal = L"请正确输入短信中的6位验证码";
constexpr std::wstring_view kCaptchaRefusal = L"请正确输入图片上的验证码，或切换验证码图片";
constexpr std::wstring_view kPictureMissing = L"下载校验码图片失败，请稍后重试!";

// The server sends no SMS code before the player has answered a picture captcha.
constexpr int32_t kCaptchaRequired = 8100;

// The window's RouteAfterLogin: back to the login window on failure, the user record fetched first.
constexpr int kShowLoginWindowOnFailure = 1;

// The error_code overload makes a filesystem error read as "missing" instead of throwing.
[[nodiscard]] bool FileExists(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::exists(base::WideToUtf8(path), error);
}

}  // namespace

CPhoneLogin::CPhoneLogin(HWND owner, int bindValue)
    : CWndBaseVirtual(owner, WndKind::PhoneLogin), bindValue_(bindValue), picturePath_(CaptchaPicturePath()) {}

std::wstring CPhoneLogin::GetWindowClassName() const { return L"login_phone"; }

std::wstring CPhoneLogin::GetSkinFile() { return L"login_phone.xml"; }

kit::LRESULT CPhoneLogin::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // Countdown ticks are consumed here and never reach the base; other timers pass on.
  if (message == kit::WM_TIMER && wParam == SmsCodeCountdown::kTimerId) {
    countdown_.Tick();
    return 0;
  }
  if (message == kit::WM_SHOWWINDOW && wParam != 0) {
    OnShown();
  } else if (message == kit::WM_CLOSE) {
    // Stopping before the base handles WM_CLOSE leaves no countdown timer running past the close.
    countdown_.Stop();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CPhoneLogin::InitWindow() {
  stats::StaticWrapper::Instance().Report(L"Open_CPhoneLogin", L"Success");
  auto& paint = GetPaintManager();
  phone_ = &paint.RequireControl<kit::RichEdit>(L"PhoneEdit");
  code_ = &paint.RequireControl<kit::RichEdit>(L"SmsCodeEdit");
  smsButton_ = &paint.RequireControl<kit::Control>(L"GetSmsCode");
  confirmButton_ = &paint.RequireControl<kit::Control>(L"ConfirmLogin");
  sendSmsButton_ = &paint.RequireControl<kit::Control>(L"SendSmsCode");
  captchaGroup_ = &paint.RequireControl<kit::Control>(L"VerifyCode_group");
  captchaPicture_ = &paint.RequireControl<kit::Control>(L"VerifyCodePng");
  otherMethodsText_ = &paint.RequireControl<kit::Control>(L"OtherLoginMethod_text");
  otherMethodsGroup_ = &paint.RequireControl<kit::Control>(L"OtherLoginMethod_group");
  countdownLabel_ = &paint.RequireControl<kit::Label>(L"GetSmsCodeTime");
  countdown_.Attach(GetHWND(), *smsButton_, *countdownLabel_);
  SetUpField(*phone_, kPhoneHint, kPhoneLimit, false);
  SetUpField(*code_, kCodeHint, kSmsCodeLimit, true);
  // Starting in the phone stage hides the captcha controls whatever the layout shows by default.
  ShowPhoneStage();
  CWndBaseVirtual::InitWindow();
}

void CPhoneLogin::Notify(kit::Notification& notification) {
  CheckThread("CPhoneLogin::Notify");
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName(), notification.pSender);
  }
}

void CPhoneLogin::OnClick(const std::wstring& name, kit::Control* sender) {
  auto& api = session::SessionApi::Instance();
  if (name == L"close_btn") {
    // Close always leaves the window, unlike return, which first leaves the captcha stage.
    SwitchTo(ReturnKindForMode());
  } else if (name == L"return_btn") {
    OnReturn();
  } else if (name == L"QQlogin") {
    SwitchToWebLogin(GetOwner(), WndKind::QQLogin, api.QQWebLoginUrl("0"));
  } else if (name == L"WXlogin") {
    SwitchToWebLogin(GetOwner(), WndKind::WeChatLogin, api.WeChatWebLoginUrl("0"));
  } else if (name == L"GetSmsCode") {
    OnGetSmsCode(sender);
  } else if (name == L"SendSmsCode") {
    OnSendSmsCode(sender);
  } else if (name == L"ChangeVerifyCode") {
    // A new picture comes from the same captchaUrl_ with the key unchanged; success reopens the
    // captcha stage and clears the typed answer.
    FetchCaptchaPicture(sender);
  } else if (name == L"ConfirmLogin") {
    OnPhoneLogin(sender);
  } else if (name == L"Register") {
    OnVisitorRegister(sender);
  }
}

// In the captcha stage the return button leads back to the phone stage, with the number kept.
void CPhoneLogin::OnReturn() {
  if (!phoneStage_) {
    ShowPhoneStage();
    return;
  }
  SwitchTo(ReturnKindForMode());
}

bool CPhoneLogin::CheckPhone(kit::Control* button) {
  if (MatchesPattern(kPhonePattern, phone_->GetText())) {
    return true;
  }
  ShowErrorTip(button, kPhoneRefusal);
  return false;
}

void CPhoneLogin::OnGetSmsCode(kit::Control* button) {
  if (!CheckPhone(button)) {
    return;
  }
  // Empty key and answer make the first request without a captcha.
  RequestSmsCode(button, {}, {});
}

void CPhoneLogin::OnSendSmsCode(kit::Control* button) {
  const std::wstring& answer = code_->GetText();
  if (!MatchesPattern(kCaptchaPattern, answer)) {
    ShowErrorTip(button, kCaptchaRefusal);
    return;
  }
  // The stored answer is also sent by OnPhoneLogin later, even after the window has gone back to
  // the phone stage.
  captchaAnswer_ = base::WideToUtf8(answer);
  RequestSmsCode(button, captchaKey_, captchaAnswer_);
}

void CPhoneLogin::RequestSmsCode(kit::Control* button, const std::string& captchaKey,
                                 const std::string& captchaAnswer) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().PhoneCode(
      errnoValue, captchaUrl_, base::WideToUtf8(phone_->GetText()), captchaKey, captchaAnswer);
  // A call that did not complete is checked before errno, so its errno is never read.
  if (!completed) {
    ShowErrorTip(button, net::kNetworkErrorText);
    return;
  }
  // ShowPhoneStage runs first, which hides the captcha controls and empties the code field before
  // the countdown starts.
  if (errnoValue == 0) {
    ShowPhoneStage();
    countdown_.Start();
    return;
  }
  if (errnoValue == kCaptchaRequired) {
    OnCaptchaRequired(button);
    return;
  }
  // Any other refusal keeps the stage as it is, and no countdown starts.
  ShowErrorTip(button, net::ErrorCodeText(errnoValue));
}

// The picture is asked for in the size of its control; an address without a key parameter still
// gets its picture, and the key given before stays.
void CPhoneLogin::OnCaptchaRequired(kit::Control* button) {
  captchaUrl_ += kCaptchaPictureSize;
  if (auto key = CaptchaKeyOf(captchaUrl_)) {
    captchaKey_ = std::move(*key);
  }
  FetchCaptchaPicture(button);
}

void CPhoneLogin::FetchCaptchaPicture(kit::Control* button) {
  // A failed download and a download that left no file get different tips; in both cases the stage
  // stays as it is.
  if (!session::SessionApi::Instance().DownloadToFile(captchaUrl_, picturePath_)) {
    ShowErrorTip(button, net::kNetworkErrorText);
    return;
  }
  if (!FileExists(picturePath_)) {
    ShowErrorTip(button, kPictureMissing);
    return;
  }
  ShowCaptchaStage();
}

void CPhoneLogin::OnPhoneLogin(kit::Control* button) {
  if (!CheckPhone(button)) {
    return;
  }
  // The number is checked first, so its refusal wins when both fields are wrong.
  if (!MatchesPattern(kSmsCodePattern, code_->GetText())) {
    ShowErrorTip(button, kSmsCodeRefusal);
    return;
  }
  int32_t errnoValue = 1;
  // The captcha key and answer are empty if no captcha was asked for; the bind value goes as
  // decimal text, for example "1".
  const bool completed = session::SessionApi::Instance().PhoneLogin(errnoValue, base::WideToUtf8(phone_->GetText()),
                                                                    base::WideToUtf8(code_->GetText()), captchaKey_,
                                                                    captchaAnswer_, std::to_string(bindValue_));
  FinishLoginStep(button, completed, errnoValue);
}

void CPhoneLogin::OnVisitorRegister(kit::Control* button) {
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().VisitorRegister(errnoValue);
  FinishLoginStep(button, completed, errnoValue);
}

// A phone or visitor account may be new: the session fetches its user record before it decides
// what follows; from the account centre it returns there.
void CPhoneLogin::FinishLoginStep(kit::Control* control, bool completed, int32_t errnoValue) {
  // Shared by phone login and visitor registration, so both routes end the same way.
  if (!ServerCallSucceeded(*this, control, completed, errnoValue)) {
    return;
  }
  RouteAfterLogin(true, GetOwner(), kShowLoginWindowOnFailure, nullptr, false);
}

void CPhoneLogin::ShowPhoneStage() {
  captchaGroup_->SetVisible(false);
  phone_->SetVisible(true);
  smsButton_->SetVisible(true);
  confirmButton_->SetVisible(true);
  countdownLabel_->SetVisible(false);
  sendSmsButton_->SetVisible(false);
  // The other ways in are shown only in login mode; from the account centre they stay hidden.
  const bool loginMode = InLoginMode();
  otherMethodsText_->SetVisible(loginMode);
  otherMethodsGroup_->SetVisible(loginMode);
  // The limit goes back to 6 because the captcha stage raised it to 10; clearing the field drops a
  // typed answer but not the stored captchaAnswer_.
  code_->SetLimitText(kSmsCodeLimit);
  code_->SetText(L"");
  phoneStage_ = true;
}

void CPhoneLogin::ShowCaptchaStage() {
  // A countdown from an earlier code stops; once the answer is sent, success starts a fresh one.
  countdown_.Stop();
  code_->SetLimitText(kCaptchaAnswerLimit);
  code_->SetText(L"");
  captchaGroup_->SetVisible(true);
  sendSmsButton_->SetVisible(true);
  phone_->SetVisible(false);
  smsButton_->SetVisible(false);
  countdownLabel_->SetVisible(false);
  confirmButton_->SetVisible(false);
  otherMethodsText_->SetVisible(false);
  otherMethodsGroup_->SetVisible(false);
  phoneStage_ = false;
  // The picture is loaded last, after its group has become visible.
  ShowCaptchaPicture();
}

// The file has the same name every time: the cached picture is dropped so the new one is read.
void CPhoneLogin::ShowCaptchaPicture() {
  captchaPicture_->SetBkImage(L"");
  captchaPicture_->Invalidate();
  (void)GetPaintManager().RemoveImage(picturePath_);
  captchaPicture_->SetBkImage(kit::ImageDescription::DescribeFile(picturePath_));
}

void CPhoneLogin::OnShown() {
  if (phone_ == nullptr) {
    return;  // not initialised yet: nothing to reset
  }
  ShowPhoneStage();
  // Unlike return, showing the window empties the number as well as the code.
  countdown_.Stop();
  phone_->SetText(L"");
  code_->SetText(L"");
}

void CPhoneLogin::SwitchTo(WndKind kind, kit::LPARAM argument) {
  // Posted, so the owner switches after the click handler returns; the argument defaults to 0.
  kit::PostMessageW(GetOwner(), ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), argument);
}

}  // namespace orrin::ui
