// Window rectangles, the screen and painting requests.

#include <algorithm>

#include "kit/Backend.h"
#include "kit/WindowApi.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"
#include "kit/WindowRegistry.h"

namespace orrin::kit {

namespace {

WindowRegistry& Registry() { return WindowRegistry::Instance(); }

// Stores the new rectangle, then tells the window what changed.
void ApplyRect(HWND window, const RECT& rect, bool repaint) {
  // Copies what it needs out of the record under the registry lock; the procedure is called only
  // after the lock is released.
  RECT old{};
  bool visible = false;
  std::shared_ptr<ThreadQueue> queue;
  Registry().Update(window, [&](WindowRecord& r) {
    old = r.rect;
    r.rect = rect;
    visible = r.visible;
    queue = r.queue;
  });
  // Only a change of the top-left corner sends WM_MOVE: going from {0,0,100,50} to {10,0,110,50}
  // sends WM_MOVE for (10,0) but no WM_SIZE, since the width stays 100 and the height 50.
  if (old.left != rect.left || old.top != rect.top) {
    DispatchToWindow(window, WM_MOVE, 0, MakeLParam(rect.left, rect.top));
  }
  if (Width(old) != Width(rect) || Height(old) != Height(rect)) {
    DispatchToWindow(window, WM_SIZE, SIZE_RESTORED, MakeLParam(Width(rect), Height(rect)));
  }
  // The WM_MOVE or WM_SIZE handler may have destroyed the window, so IsWindow is checked again
  // before invalidating and before telling the backend; a hidden window gets no paint request.
  if (repaint && visible && IsWindow(window)) {
    queue->Invalidate(window);
  }
  if (IsWindow(window)) {
    ActiveBackend().WindowChanged(window);
  }
}

}  // namespace

// Fills *rect with zeros for an unknown or dead handle. A handle the registry has never seen, not
// even as dead, is asked of the backend; a dead kit handle answers false.
bool GetWindowRect(HWND window, RECT* rect) {
  const auto record = Registry().FindLive(window);
  if (rect == nullptr) {
    return false;
  }
  *rect = record ? record->rect : RECT{};
  if (!record && window != nullptr && !Registry().Find(window)) {
    // Not a handle the kit issued: a game's window, which only the display knows.
    return ActiveBackend().ForeignWindowRect(window, *rect);
  }
  return record.has_value();
}

// The client area is the window rectangle moved to the origin with no frame subtracted, so a
// window at {10,20,110,70} has client {0,0,100,50}.
bool GetClientRect(HWND window, RECT* rect) {
  const auto record = Registry().FindLive(window);
  if (rect == nullptr) {
    return false;
  }
  *rect = record ? RECT{0, 0, Width(record->rect), Height(record->rect)} : RECT{};
  return record.has_value();
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("MoveWindow", window);
  }
  // Negative sizes are clamped to zero, so MoveWindow(w, 5, 5, -3, 10) stores {5,5,5,15}.
  ApplyRect(window, RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)}, repaint);
  return true;
}

bool SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("SetWindowPos", window);
  }
  // Starts from the stored rectangle so each part the flags exclude keeps its old value: a move
  // keeps the size, a resize anchors at the possibly new top-left corner. The insert-after handle
  // is ignored.
  RECT rect = record->rect;
  if ((flags & SWP_NOMOVE) == 0) {
    rect = RECT{x, y, x + Width(rect), y + Height(rect)};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    rect.right = rect.left + std::max(cx, 0);
    rect.bottom = rect.top + std::max(cy, 0);
  }
  ApplyRect(window, rect, (flags & SWP_NOREDRAW) == 0);
  // Without SWP_NOACTIVATE a visible window is activated even when neither show nor hide flag is
  // given; showing with SWP_NOACTIVATE uses SW_SHOWNA.
  const bool activate = (flags & SWP_NOACTIVATE) == 0;
  if ((flags & SWP_SHOWWINDOW) != 0) {
    ShowWindow(window, activate ? SW_SHOW : SW_SHOWNA);
  } else if ((flags & SWP_HIDEWINDOW) != 0) {
    ShowWindow(window, SW_HIDE);
  } else if (activate && IsWindowVisible(window)) {
    SetActiveWindow(window);
  }
  return true;
}

// Only the screen width and height are known; every other index answers 0.
int GetSystemMetrics(int index) {
  const SIZE screen = ActiveBackend().ScreenSize();
  if (index == SM_CXSCREEN) {
    return screen.cx;
  }
  if (index == SM_CYSCREEN) {
    return screen.cy;
  }
  return 0;
}

// The rectangle and erase flag are ignored: the whole window is marked for painting, and only
// while visible, yet the call succeeds for a hidden window too.
bool InvalidateRect(HWND window, const RECT*, bool) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("InvalidateRect", window);
  }
  if (record->visible) {
    record->queue->Invalidate(window);
  }
  return true;
}

bool UpdateWindow(HWND window) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("UpdateWindow", window);
  }
  // Paints synchronously, bypassing the message loop, and only when Validate on the queue returns
  // true for this window.
  if (record->queue->Validate(window)) {
    DispatchToWindow(window, WM_PAINT, 0, 0);
  }
  return true;
}

}  // namespace orrin::kit
