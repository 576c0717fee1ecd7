/*
 * Runs the code-request countdown: Start and every timer tick go through Step, and Stop disarms
 * the timer and resets the seconds.
 */
#include "ui/framework/CodeCountdown.h"

#include "kit/MessageApi.h"

namespace orrin::ui {

void CodeCountdown::Attach(HWND window, View& view) {
  window_ = window;
  view_ = &view;
}

void CodeCountdown::Start() {
  secondsLeft_ = kSeconds;
  Step();
}

void CodeCountdown::Tick() { Step(); }

void CodeCountdown::Step() {
  if (view_ == nullptr) {
    return;  // not attached: the window has no controls yet
  }
  if (secondsLeft_ <= 0) {
    Stop();
    return;
  }
  --secondsLeft_;
  view_->ShowCounting(L"重新获取（" + std::to_wstring(secondsLeft_) + L"s）");
  // Only the first step of a run arms the timer and calls ShowStarted; later ticks only update the
  // text.
  if (armed_) {
    return;
  }
  armed_ = true;
  view_->ShowStarted();
  (void)kit::SetTimer(window_, kTimerId, kPeriodMs);
}

void CodeCountdown::Stop() {
  if (view_ == nullptr) {
    return;
  }
  armed_ = false;
  view_->ShowStopped();
  (void)kit::KillTimer(window_, kTimerId);
  secondsLeft_ = kSeconds;
}

}  // namespace orrin::ui
