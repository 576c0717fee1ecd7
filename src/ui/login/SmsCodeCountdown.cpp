/*
 * Drives the phone window's SMS-code wait by swapping the SMS button for the countdown label.
 */
#include "ui/login/SmsCodeCountdown.h"

namespace orrin::ui {

// Must run before Start, Tick or Stop, because their callbacks reach the button and the label
// through these pointers.
void SmsCodeCountdown::Attach(HWND window, kit::Control& smsButton, kit::Label& label) {
  smsButton_ = &smsButton;
  label_ = &label;
  countdown_.Attach(window, *this);
}

void SmsCodeCountdown::ShowCounting(const std::wstring& text) {
  label_->SetTextColor(CodeCountdown::kCountingColor);
  label_->SetText(text);
}

void SmsCodeCountdown::ShowStarted() {
  smsButton_->SetVisible(false);
  label_->SetVisible(true);
}

void SmsCodeCountdown::ShowStopped() {
  label_->SetVisible(false);
  smsButton_->SetVisible(true);
}

}  // namespace orrin::ui
