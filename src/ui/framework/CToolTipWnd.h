#pragma once
// The error tip of a child window: a small popup beside one of the child's controls that shows a
// refusal or a server error for a second.
//
// A tip is queued (Queue) and appears when timer 2000 fires, `delay` milliseconds later: 500 until
// the owning child has initialised (Attach), 0 from then on, so at the next timer tick. It hides
// when timer 2001 fires, one second after it appeared, and then forgets its control. Which calls
// queue a tip at all is the child's rule (CWndBaseVirtual::ShowErrorTip): none while a tip is
// pending, and none for the control the tip is shown at, so a refusal repeated within the tip's
// second does not flicker, while a refusal at another control moves the tip there.
//
// Size and place, from the layout "tooltip.xml": the width is the text's width in the font of
// "label_tip" (100 pixels when the label or its font is missing) plus the left and right insets of
// "tip_container"; the height is the container's top inset, 20 pixels scaled to the display's DPI
// and its bottom inset. The tip's left edge is 38 pixels right of the control's left edge, and it
// is centred vertically on the control. Without "tip_container" no tip is shown.
//
// Lifetime: owned by its child window object, not self-deleting. Its native window is owned by the
// child's window and is destroyed with it.
// Threading: window thread only (the child's), asserted.

#include <string>
#include <string_view>

#include "kit/Control.h"
#include "kit/WindowImplBase.h"

namespace orrin::ui {

class CToolTipWnd final : public kit::WindowImplBase {
 public:
  static constexpr kit::UINT_PTR kShowTimer = 2000;
  static constexpr kit::UINT_PTR kHideTimer = 2001;
  static constexpr kit::UINT kInitialDelayMs = 500;
  static constexpr kit::UINT kShownMs = 1000;

  CToolTipWnd();

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  [[nodiscard]] std::wstring GetSkinFile() override;

  // Creates the tip's native window for `target`, the child window that owns it, and makes queued
  // tips appear at the next timer tick. False (logged) when the window cannot be created; the
  // child then shows no tips.
  [[nodiscard]] bool Attach(HWND target);
  // Queues `text` at `control`, a control of the target window.
  void Queue(kit::Control* control, std::wstring text);

  [[nodiscard]] bool IsPending() const { return pending_; }
  // The control the tip is queued for or shown at; null when none.
  [[nodiscard]] const kit::Control* GetControl() const { return control_; }
  [[nodiscard]] HWND GetTarget() const { return target_; }

 private:
  void OnShowTimer();
  void OnHideTimer();
  // Sizes, places and shows the tip. False when the layout has no "tip_container".
  [[nodiscard]] bool ShowTip();
  [[nodiscard]] int TextWidth(const kit::Control* label);

  HWND target_ = nullptr;
  kit::Control* control_ = nullptr;
  std::wstring text_;
  kit::UINT delay_ = kInitialDelayMs;
  bool pending_ = false;
  kit::ThreadChecker thread_;
};

}  // namespace orrin::ui
