/*
 * Adapts CodeCountdown to one button: the button is the view the countdown calls back, so it is
 * stored before the countdown is attached.
 */
#include "ui/framework/ResendCountdown.h"

namespace orrin::ui {

void ResendCountdown::Attach(HWND window, kit::Button& button) {
  button_ = &button;
  countdown_.Attach(window, *this);
}

void ResendCountdown::ShowCounting(const std::wstring& text) {
  button_->SetTextColor(CodeCountdown::kCountingColor);
  button_->SetText(text);
}

void ResendCountdown::ShowStarted() { button_->SetEnabled(false); }

void ResendCountdown::ShowStopped() {
  button_->SetEnabled(true);
  button_->SetTextColor(0);
  button_->SetHotTextColor(CodeCountdown::kCountingColor);
  button_->SetText(L"重新获取");
}

}  // namespace orrin::ui
