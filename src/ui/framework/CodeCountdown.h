#pragma once
// The wait before another code (SMS or e-mail) may be asked for. Start is one step with 60
// seconds left, so the first text reads "重新获取（59s）"; each tick of the window's timer 1001
// (every 1000 ms on the platform clock) is one more step; the tick after 0 stops it. Stop, at any
// time, kills the timer and sets the seconds back to 60.
//
// What the window shows of it is the view's business: the phone window swaps its SMS button for a
// counting label, the e-mail windows disable their "again" button and count in its text.
//
// Whether the timer is armed is kept per countdown, that is per window, so a countdown running in
// one flow never keeps a window of another flow from arming its own.
//
// Threading: window thread only (the controls and the timer belong to the window).

#include <string>

#include "kit/WindowTypes.h"

namespace orrin::ui {

class CodeCountdown {
 public:
  static constexpr kit::UINT_PTR kTimerId = 1001;
  static constexpr kit::UINT kPeriodMs = 1000;
  static constexpr int kSeconds = 60;
  static constexpr uint32_t kCountingColor = 0xFFAAAAAA;

  // What a window shows of the countdown.
  class View {
   public:
    // Every step: the seconds left in the counting text, "重新获取（Ns）".
    virtual void ShowCounting(const std::wstring& text) = 0;
    // The first step of a run, when the timer is armed.
    virtual void ShowStarted() = 0;
    virtual void ShowStopped() = 0;

   protected:
    ~View() = default;
  };

  // The window whose timer drives the countdown and what shows it. Until then every operation
  // does nothing.
  void Attach(HWND window, View& view);
  void Start();
  // One tick of timer kTimerId.
  void Tick();
  void Stop();

  [[nodiscard]] int SecondsLeft() const { return secondsLeft_; }

 private:
  void Step();

  HWND window_ = nullptr;
  View* view_ = nullptr;
  int secondsLeft_ = kSeconds;
  bool armed_ = false;  // timer kTimerId runs
};

}  // namespace orrin::ui
