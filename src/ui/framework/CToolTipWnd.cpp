/*
 * Runs the error tip through two timers on the child's thread. Attach creates the popup and drops
 * the delay to zero. Queue arms the show timer and records the control and text. The show timer
 * sizes, places and shows the tip, then arms the hide timer. The hide timer hides the tip and
 * clears its state, and the tip is also hidden when it loses activation.
 */
#include "ui/framework/CToolTipWnd.h"

#include "base/CSdkLogger.h"
#include "kit/Container.h"
#include "kit/Label.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"

namespace orrin::ui {

namespace {

using namespace kit;

constexpr int kOffsetFromControl = 38;
constexpr int kTextHeight = 20;
constexpr int kFallbackTextWidth = 100;
// Only a starting size: ShowTip's MoveWindow sets the real rectangle before the tip is ever
// visible.
constexpr RECT kInitialRect{0, 0, 98, 102};

}  // namespace

CToolTipWnd::CToolTipWnd() { thread_.Bind(); }

std::wstring CToolTipWnd::GetWindowClassName() const { return L"Wisp_Search_tooltip_class"; }

std::wstring CToolTipWnd::GetSkinFile() { return L"tooltip.xml"; }

LRESULT CToolTipWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kShowTimer) {
    OnShowTimer();
  } else if (message == WM_TIMER && wParam == kHideTimer) {
    OnHideTimer();
  } else if (message == WM_ACTIVATE && (wParam & 0xFFFF) == WA_INACTIVE) {
    kit::ShowWindow(GetHWND(), SW_HIDE);
  }
  return WindowImplBase::HandleMessage(message, wParam, lParam);
}

bool CToolTipWnd::Attach(HWND target) {
  thread_.Check("CToolTipWnd::Attach");
  delay_ = 0;
  if (Create(target, L"", WS_POPUP, WS_EX_TOOLWINDOW, kInitialRect) == nullptr) {
    SDK_LOG_WARN("Error tips not available: %s", LastWindowError().c_str());
    return false;
  }
  target_ = target;
  return true;
}

void CToolTipWnd::Queue(Control* control, std::wstring text) {
  thread_.Check("CToolTipWnd::Queue");
  // Setting the same timer id again restarts its countdown, and the latest control and text
  // replace the earlier ones.
  SetTimer(GetHWND(), kShowTimer, delay_);
  pending_ = true;
  control_ = control;
  text_ = std::move(text);
}

void CToolTipWnd::OnShowTimer() {
  KillTimer(GetHWND(), kShowTimer);
  pending_ = false;
  if (control_ != nullptr && ShowTip()) {
    // The hide timer is armed only when the tip actually appeared.
    SetTimer(GetHWND(), kHideTimer, kShownMs);
  }
}

void CToolTipWnd::OnHideTimer() {
  KillTimer(GetHWND(), kHideTimer);
  control_ = nullptr;
  kit::ShowWindow(GetHWND(), SW_HIDE);
  // Killing the show timer here also discards any tip queued but not yet shown.
  KillTimer(GetHWND(), kShowTimer);
  KillTimer(GetHWND(), kHideTimer);
  pending_ = false;
}

bool CToolTipWnd::ShowTip() {
  PaintManager& manager = GetPaintManager();
  const auto* container = manager.FindControl<Container>(L"tip_container");
  if (container == nullptr) {
    SDK_LOG_WARN("Error tip not shown: \"%s\" has no tip_container", manager.GetLayoutName().c_str());
    return false;
  }
  Control* label = manager.FindControl(L"label_tip");
  if (label != nullptr) {
    label->SetText(text_);
  }
  const RECT& inset = container->GetInset();
  // For example, text 80 pixels wide with insets of 10 and 10 makes the tip 100 pixels wide.
  const int width = TextWidth(label) + inset.left + inset.right;
  const int height = inset.top + manager.ScaleByDpi(kTextHeight) + inset.bottom;

  RECT target{};
  GetWindowRect(target_, &target);
  const RECT& at = control_->GetPos();
  // For example, a target left edge of 200 and a control left of 50 give x = 288. A target top of
  // 100, a control spanning 40 to 60 and a height of 30 give y = 100 + 50 − 15 = 135.
  const int x = target.left + at.left + kOffsetFromControl;
  const int y = target.top + (at.top + at.bottom) / 2 - height / 2;
  const HWND window = GetHWND();
  MoveWindow(window, x, y, width, height, true);
  // The tip is shown without activation so that the child keeps the focus and the tip is not
  // hidden at once by a deactivation.
  kit::ShowWindow(window, SW_SHOWNOACTIVATE);
  InvalidateRect(window, nullptr, true);
  UpdateWindow(window);
  return true;
}

int CToolTipWnd::TextWidth(const Control* label) {
  const auto* textLabel = dynamic_cast<const Label*>(label);
  if (textLabel == nullptr) {
    return kFallbackTextWidth;
  }
  PaintManager& manager = GetPaintManager();
  // A font that the paint manager has no information for falls back to the fixed width.
  if (manager.GetFontInfo(textLabel->GetFont()) == nullptr) {
    return kFallbackTextWidth;
  }
  return manager.MeasureText(text_, textLabel->GetFont()).cx;
}

}  // namespace orrin::ui
