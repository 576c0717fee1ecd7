/*
 * Drives a resend button's countdown from the owning window's timer. Start refills the seconds and
 * makes one step, each timer tick makes another, and Stop restores the button and refills the
 * seconds.
 */
#include "ui/ResendCountdown.h"

#include <string>
#include <string_view>

#include "ui/kit/MessageApi.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kResendText = L"重新获取";
constexpr uint32_t kCountingColor = 0xFFAAAAAA;

[[nodiscard]] std::wstring CountingText(int secondsLeft) {
  return std::wstring(kResendText) + L"（" + std::to_wstring(secondsLeft) + L"s）";
}

}  // namespace

void ResendCountdown::Attach(HWND window, kit::Button& button) {
  window_ = window;
  button_ = &button;
}

void ResendCountdown::Start() {
  if (button_ == nullptr) {
    return;
  }
  secondsLeft_ = kSeconds;
  Step();
}

void ResendCountdown::Step() {
  if (button_ == nullptr) {
    return;
  }
  if (secondsLeft_ <= 0) {
    Stop();
    return;
  }
  // The decrement comes before the text, so a run shows 59 first and 0 on its 60th step; the step
  // after that finds 0 and stops.
  --secondsLeft_;
  button_->SetTextColor(kCountingColor);
  button_->SetText(CountingText(secondsLeft_));
  // exchange returns the old flag, so only the step that sets it disables the button and arms the
  // timer; later ticks only change the text.
  if (!armed_.exchange(true)) {
    button_->SetEnabled(false);
    kit::SetTimer(window_, kTimerId, kPeriodMs);
  }
}

void ResendCountdown::Stop() {
  if (button_ == nullptr) {
    return;
  }
  armed_ = false;
  button_->SetEnabled(true);
  button_->SetTextColor(0);
  button_->SetHotTextColor(kCountingColor);
  button_->SetText(kResendText);
  kit::KillTimer(window_, kTimerId);
  secondsLeft_ = kSeconds;
}

}  // namespace orrin::ui
