#pragma once
// The wait before another SMS code may be asked for. Started after a code went out, it hides the
// SMS button and shows the countdown label, which reads "重新获取（59s）" first and loses one second
// per tick of the window's timer 1001 (every 1000 ms on the platform clock); the tick after the
// label shows 0 stops it. A stop, at any time, hides the label, shows the button again, kills the
// timer and sets the seconds back to 60.
//
// The window routes its WM_TIMER of kTimerId to Tick. Whether the timer is armed is kept per
// window, so a countdown in one flow never keeps another flow's phone window from arming its own.
//
// Threading: window thread only (the controls and the timer belong to the window).

#include "ui/kit/Control.h"
#include "ui/kit/Label.h"
#include "ui/kit/WindowTypes.h"

namespace orrin::ui {

class SmsCodeCountdown {
 public:
  static constexpr kit::UINT_PTR kTimerId = 1001;
  static constexpr kit::UINT kPeriodMs = 1000;
  static constexpr int kSeconds = 60;
  static constexpr uint32_t kLabelColor = 0xFFAAAAAA;

  // The window whose timer drives the countdown, the SMS button and the countdown label.
  void Attach(HWND window, kit::Control& smsButton, kit::Label& label);

  // One step from where the countdown stands; from a stopped countdown the label shows 59.
  void Start() { Step(); }
  // One timer tick: one second less, or the stop once the label has shown 0.
  void Tick() { Step(); }
  void Stop();

 private:
  void Step();
  void ShowSecondsLeft();

  HWND window_ = nullptr;
  kit::Control* smsButton_ = nullptr;
  kit::Label* label_ = nullptr;
  int secondsLeft_ = kSeconds;
  bool running_ = false;  // timer kTimerId is armed
};

}  // namespace orrin::ui
