#pragma once
// The phone login window ("login_phone", layout "login_phone.xml"), kind PhoneLogin: logs a player
// in with a mobile number and a one-time SMS code or, opened from the account centre, attaches a
// mobile number to the account that is logged in. It also offers the QQ, WeChat and visitor ways
// in of the password login window, without the agreement box.
//
// Two stages share the window. The phone stage asks for the number and the SMS code. When the
// server wants a picture captcha before it sends a code (errno 8100), the picture is downloaded to
// VerifyCode.png in the host's folder and the captcha stage shows it in place of the number; the
// code field then takes the captcha answer and "SendSmsCode" asks for the SMS code again with it.
// A code that went out starts a 60-second countdown before the next may be asked for.
//
// A refused input is a tip at the clicked control and sends nothing; every server failure is a
// tip there too. Each time the window is shown it returns to the phone stage with empty fields and
// no countdown. The captcha key, answer and address stay until the server hands out a new captcha
// or a new answer is sent.
//
// The bind value (1 from the account centre, 0 from the login windows) is the argument of the
// switch that made the window; later switches to it keep it.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; server calls and the picture download run synchronously
// inside the click.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/login/SmsCodeCountdown.h"
#include "kit/Label.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CPhoneLogin final : public CWndBaseVirtual {
 public:
  CPhoneLogin(HWND owner, int bindValue);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return phone_; }
  void OnClick(const std::wstring& name, kit::Control* sender);
  void OnReturn();
  void OnGetSmsCode(kit::Control* button);
  void OnSendSmsCode(kit::Control* button);
  void OnPhoneLogin(kit::Control* button);
  void OnVisitorRegister(kit::Control* button);
  void RequestSmsCode(kit::Control* button, const std::string& captchaKey, const std::string& captchaAnswer);
  void OnCaptchaRequired(kit::Control* button);
  void FetchCaptchaPicture(kit::Control* button);
  // True when the phone field holds 1 to 11 digits; otherwise shows the refusal at `button`.
  [[nodiscard]] bool CheckPhone(kit::Control* button);
  void FinishLoginStep(kit::Control* control, bool completed, int32_t errnoValue);
  void ShowPhoneStage();
  void ShowCaptchaStage();
  void ShowCaptchaPicture();
  void OnShown();
  void SwitchTo(WndKind kind, kit::LPARAM argument = 0);

  const int bindValue_;
  const std::wstring picturePath_;
  bool phoneStage_ = true;  // window thread only, like everything below
  kit::RichEdit* phone_ = nullptr;
  kit::RichEdit* code_ = nullptr;
  kit::Control* smsButton_ = nullptr;
  kit::Label* countdownLabel_ = nullptr;
  kit::Control* confirmButton_ = nullptr;
  kit::Control* sendSmsButton_ = nullptr;
  kit::Control* captchaGroup_ = nullptr;
  kit::Control* captchaPicture_ = nullptr;
  kit::Control* otherMethodsText_ = nullptr;
  kit::Control* otherMethodsGroup_ = nullptr;
  SmsCodeCountdown countdown_;
  std::string captchaKey_;
  std::string captchaAnswer_;
  std::string captchaUrl_;
};

}  // namespace orrin::ui
