#pragma once
// The countdown of a "get the code again" button (GetCodeRepet) in the windows that send a code by
// e-mail: once a code has gone out the button is disabled and counts down in its own text,
// "重新获取（59s）" ... "重新获取（0s）", one step per tick of the window's timer 1001 (every second on
// the platform clock); the tick after 0 ends it and the button reads "重新获取" and works again.
//
// Start is one step with 60 seconds left, so the first text shows 59; the first step of a run also
// disables the button and arms the timer. Stop (also the step with no seconds left) enables the
// button with text colour 0 and hover colour 0xFFAAAAAA, kills the timer and resets to 60 seconds.
//
// `armed` records that the timer runs. It is supplied by the owning window class, one flag for all
// its windows in the process, and cleared by Stop. A flag left armed keeps the next Start from
// arming the timer (the count would stand still at 59), so an owner stops the countdown before it
// can start one: the windows do so when they show their first stage, at initialisation too.
//
// Threading: window thread only (the thread of the window that owns the button and the timer).

#include <atomic>

#include "ui/kit/Button.h"
#include "ui/kit/WindowTypes.h"

namespace orrin::ui {

class ResendCountdown {
 public:
  static constexpr kit::UINT_PTR kTimerId = 1001;
  static constexpr kit::UINT kPeriodMs = 1000;
  static constexpr int kSeconds = 60;

  explicit ResendCountdown(std::atomic<bool>& armed) : armed_(armed) {}
  ResendCountdown(const ResendCountdown&) = delete;
  ResendCountdown& operator=(const ResendCountdown&) = delete;

  // The window whose timer drives the countdown and the button that shows it. Until then every
  // operation does nothing.
  void Attach(HWND window, kit::Button& button);
  void Start();
  // One tick of timer kTimerId.
  void Step();
  void Stop();

  [[nodiscard]] int SecondsLeft() const { return secondsLeft_; }

 private:
  std::atomic<bool>& armed_;
  HWND window_ = nullptr;
  kit::Button* button_ = nullptr;
  int secondsLeft_ = kSeconds;
};

}  // namespace orrin::ui
