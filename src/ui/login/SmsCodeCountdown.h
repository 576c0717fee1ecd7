#pragma once
// The phone window's wait before another SMS code may be asked for (see CodeCountdown.h): while
// it runs, the SMS button is hidden and the label in its place counts down in grey; stopped, the
// label is hidden and the button is back.
//
// Threading: window thread only.

#include "ui/framework/CodeCountdown.h"
#include "kit/Control.h"
#include "kit/Label.h"

namespace orrin::ui {

class SmsCodeCountdown final : private CodeCountdown::View {
 public:
  static constexpr kit::UINT_PTR kTimerId = CodeCountdown::kTimerId;

  // The window whose timer drives the countdown, the SMS button and the countdown label.
  void Attach(HWND window, kit::Control& smsButton, kit::Label& label);
  void Start() { countdown_.Start(); }
  void Tick() { countdown_.Tick(); }
  void Stop() { countdown_.Stop(); }

 private:
  void ShowCounting(const std::wstring& text) override;
  void ShowStarted() override;
  void ShowStopped() override;

  kit::Control* smsButton_ = nullptr;
  kit::Label* label_ = nullptr;
  CodeCountdown countdown_;
};

}  // namespace orrin::ui
