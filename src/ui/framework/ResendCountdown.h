#pragma once
// The wait on a "get the code again" button (GetCodeRepet) of the windows that send a code by
// e-mail (see CodeCountdown.h): while it runs the button is disabled and counts down in its own
// grey text; stopped, it is enabled again with text colour 0, hover colour 0xFFAAAAAA and the text
// "重新获取".
//
// Threading: window thread only.

#include "ui/framework/CodeCountdown.h"
#include "kit/Button.h"

namespace orrin::ui {

class ResendCountdown final : private CodeCountdown::View {
 public:
  static constexpr kit::UINT_PTR kTimerId = CodeCountdown::kTimerId;

  // The window whose timer drives the countdown and the button that shows it.
  void Attach(HWND window, kit::Button& button);
  void Start() { countdown_.Start(); }
  // One tick of timer kTimerId.
  void Step() { countdown_.Tick(); }
  void Stop() { countdown_.Stop(); }
  [[nodiscard]] int SecondsLeft() const { return countdown_.SecondsLeft(); }

 private:
  void ShowCounting(const std::wstring& text) override;
  void ShowStarted() override;
  void ShowStopped() override;

  kit::Button* button_ = nullptr;
  CodeCountdown countdown_;
};

}  // namespace orrin::ui
