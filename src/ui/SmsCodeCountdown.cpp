/*
 * Runs the SMS wait on the window's timer, with the armed state kept per object in running_. Start
 * and Tick both make one Step, and Stop returns the button, the label and the seconds to how they
 * were before the first step.
 */
#include "ui/SmsCodeCountdown.h"

#include <string>

#include "ui/kit/MessageApi.h"

namespace orrin::ui {

void SmsCodeCountdown::Attach(HWND window, kit::Control& smsButton, kit::Label& label) {
  window_ = window;
  smsButton_ = &smsButton;
  label_ = &label;
}

void SmsCodeCountdown::Stop() {
  // Clearing running_ and refilling the seconds happen even on an unattached countdown, so the
  // next Start arms the timer again.
  running_ = false;
  if (label_ != nullptr) {
    label_->SetVisible(false);
    smsButton_->SetVisible(true);
  }
  if (window_ != nullptr) {
    (void)kit::KillTimer(window_, kTimerId);
  }
  secondsLeft_ = kSeconds;
}

void SmsCodeCountdown::Step() {
  if (label_ == nullptr) {
    return;  // not attached: the window has no controls yet
  }
  if (secondsLeft_ == 0) {
    Stop();
    return;
  }
  --secondsLeft_;
  ShowSecondsLeft();
  if (running_) {
    return;
  }
  // Only the first step of a run swaps the button for the label and arms the timer; later ticks
  // return above.
  running_ = true;
  smsButton_->SetVisible(false);
  label_->SetVisible(true);
  (void)kit::SetTimer(window_, kTimerId, kPeriodMs);
}

void SmsCodeCountdown::ShowSecondsLeft() {
  label_->SetTextColor(kLabelColor);
  label_->SetText(L"重新获取（" + std::to_wstring(secondsLeft_) + L"s）");
}

}  // namespace orrin::ui
