// Visibility, enabled state, activation, owners, styles, titles and the reading of kit windows.

#include "kit/Backend.h"
#include "kit/WindowApi.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"
#include "kit/WindowRegistry.h"

namespace orrin::kit {

namespace {

// WindowRegistry::Instance is the single registry that every function here reads and updates.
WindowRegistry& Registry() { return WindowRegistry::Instance(); }

// Sends on the window's own thread; posts to it from any other thread.
void DeliverOrPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return;
  }
  // On the owner thread the message is handled before this returns. From any other thread it is
  // posted with a time of 0, and the post's result is dropped.
  if (record->queue->IsOwnerThread()) {
    DispatchToWindow(window, message, wParam, lParam);
    return;
  }
  (void)record->queue->Post(MSG{window, message, wParam, lParam, 0});
}

// The record keeps the style without WS_VISIBLE and WS_DISABLED. Those two bits are rebuilt from
// the visible and enabled flags, so a style read reflects the current state.
UINT ComposedStyle(const WindowRecord& record) {
  UINT style = record.style;
  if (record.visible) {
    style |= WS_VISIBLE;
  }
  if (!record.enabled) {
    style |= WS_DISABLED;
  }
  return style;
}

// When the active window goes away, its owner takes over if it can be active.
void ActivateSuccessor(HWND window) {
  // A null owner, or one that cannot be active, fails the test and clears the active window
  // instead, since IsWindowVisible of null is false.
  const HWND owner = GetWindowOwner(window);
  SetActiveWindow(IsWindowVisible(owner) && IsWindowEnabled(owner) ? owner : nullptr);
}

bool Hide(HWND window) {
  // WM_SHOWWINDOW goes out before any state changes. Its handler may destroy the window; then
  // nothing else is touched and the hide still counts as done.
  DispatchToWindow(window, WM_SHOWWINDOW, 0, 0);
  if (!IsWindow(window)) {
    return true;
  }
  std::shared_ptr<ThreadQueue> queue;
  Registry().Update(window, [&](WindowRecord& r) {
    r.visible = false;
    queue = r.queue;
  });
  // Validate here is the counterpart of the Invalidate that Show issues when a window appears.
  queue->Validate(window);
  if (GetActiveWindow() == window) {
    ActivateSuccessor(window);
  }
  return true;
}

bool Minimize(HWND window, bool wasVisible) {
  // Only a window that was hidden hears WM_SHOWWINDOW. If its handler destroys the window, the
  // call reports false.
  if (!wasVisible) {
    DispatchToWindow(window, WM_SHOWWINDOW, 1, 0);
    if (!IsWindow(window)) {
      return false;
    }
  }
  // A minimized window counts as visible, so IsWindowVisible stays true while IsIconic turns true.
  Registry().Update(window, [](WindowRecord& r) {
    r.visible = true;
    r.minimized = true;
  });
  DispatchToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
  if (GetActiveWindow() == window) {
    ActivateSuccessor(window);
  }
  return wasVisible;
}

bool Show(HWND window, int command, bool wasVisible) {
  if (!wasVisible) {
    DispatchToWindow(window, WM_SHOWWINDOW, 1, 0);
    if (!IsWindow(window)) {
      return false;
    }
  }
  bool restored = false;
  RECT rect{};
  std::shared_ptr<ThreadQueue> queue;
  Registry().Update(window, [&](WindowRecord& r) {
    r.visible = true;
    // Only a minimized window given SW_RESTORE or SW_SHOWNORMAL is restored. Any other command
    // leaves it minimized but visible.
    restored = r.minimized && (command == SW_RESTORE || command == SW_SHOWNORMAL);
    if (restored) {
      r.minimized = false;
    }
    rect = r.rect;
    queue = r.queue;
  });
  if (restored) {
    // The restored size comes from the stored rect: for {10, 20, 310, 220} the lParam packs 300 in
    // the low word and 200 in the high word.
    DispatchToWindow(window, WM_SIZE, SIZE_RESTORED, MakeLParam(Width(rect), Height(rect)));
  }
  // A repaint is queued only when the window just appeared or just left the minimized state.
  if (!wasVisible || restored) {
    queue->Invalidate(window);
  }
  // Every other show command also activates the window, which SetActiveWindow refuses if the
  // window is disabled.
  if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA) {
    SetActiveWindow(window);
  }
  return wasVisible;
}

}  // namespace

bool IsWindow(HWND window) { return window != nullptr && Registry().FindLive(window).has_value(); }

bool IsWindowThread(HWND window) {
  const auto record = Registry().FindLive(window);
  return record && record->queue->IsOwnerThread();
}

bool ShowWindow(HWND window, int command) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  // Showing and hiding run only on the window's own thread. Other threads get whatever
  // RefuseForeignThread returns.
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("ShowWindow", window);
  }
  const bool wasVisible = record->visible;
  bool result = wasVisible;
  // The result is the previous visibility. SW_HIDE on a hidden window short-circuits, so no
  // WM_SHOWWINDOW is sent. Any command other than SW_HIDE and SW_MINIMIZE takes the show path.
  if (command == SW_HIDE) {
    result = wasVisible && Hide(window);
  } else if (command == SW_MINIMIZE) {
    result = Minimize(window, wasVisible);
  } else {
    result = Show(window, command, wasVisible);
  }
  // A handler may have destroyed the window during the change, so the backend hears of it only
  // while the window still exists.
  if (IsWindow(window)) {
    ActiveBackend().WindowChanged(window);
  }
  return result;
}

bool IsWindowVisible(HWND window) {
  const auto record = Registry().FindLive(window);
  return record && record->visible;
}

bool IsIconic(HWND window) {
  const auto record = Registry().FindLive(window);
  return record && record->minimized;
}

// Unlike ShowWindow, this works from any thread: the record is changed here, and WM_ENABLE is
// posted when another thread owns the window.
bool EnableWindow(HWND window, bool enable) {
  bool found = false;
  bool wasDisabled = false;
  Registry().Update(window, [&](WindowRecord& r) {
    if (r.life == WindowLife::Dead) {
      return;
    }
    found = true;
    wasDisabled = !r.enabled;
    r.enabled = enable;
  });
  if (!found) {
    return false;
  }
  // The state changed exactly when the old disabled flag equals `enable`. Disabled (true) with
  // enable true is a change, and enabled (false) with enable false is one too; only then do
  // WM_ENABLE and the backend notice go out.
  if (wasDisabled == enable) {
    DeliverOrPost(window, WM_ENABLE, enable ? 1 : 0, 0);
    ActiveBackend().WindowChanged(window);
  }
  return wasDisabled;
}

bool IsWindowEnabled(HWND window) {
  const auto record = Registry().FindLive(window);
  return record && record->enabled;
}

// A null window clears activation. A non-null one must be live, visible and enabled, or nothing
// changes and null comes back.
HWND SetActiveWindow(HWND window) {
  if (window != nullptr) {
    const auto record = Registry().FindLive(window);
    if (!record || !record->visible || !record->enabled) {
      return nullptr;
    }
  }
  const HWND previous = GetActiveWindow();
  if (previous == window) {
    return previous;
  }
  // The registry is switched before either WM_ACTIVATE goes out. The losing window hears first,
  // and each message's lParam names the other window.
  Registry().SetActive(window);
  if (IsWindow(previous)) {
    DeliverOrPost(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  }
  if (window != nullptr) {
    DeliverOrPost(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  }
  return previous;
}

HWND GetActiveWindow() {
  // The registry can still name a destroyed window, which reads as none.
  const HWND active = Registry().Active();
  return IsWindow(active) ? active : nullptr;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  // A window cannot be made its own owner; the attempt returns 0 and changes nothing.
  if (index == GWLP_HWNDPARENT && reinterpret_cast<HWND>(value) == window) {
    return 0;
  }
  LONG_PTR previous = 0;
  bool changed = false;
  Registry().Update(window, [&](WindowRecord& r) {
    if (r.life == WindowLife::Dead) {
      return;
    }
    changed = true;
    if (index == GWLP_HWNDPARENT) {
      previous = reinterpret_cast<LONG_PTR>(r.owner);
      r.owner = reinterpret_cast<HWND>(value);
    } else if (index == GWL_STYLE) {
      previous = static_cast<LONG_PTR>(ComposedStyle(r));
      r.style = static_cast<UINT>(value) & ~(WS_VISIBLE | WS_DISABLED);
    } else if (index == GWL_EXSTYLE) {
      previous = static_cast<LONG_PTR>(r.exStyle);
      r.exStyle = static_cast<UINT>(value);
    } else {
      // Any other index, like a dead record, leaves `changed` false: 0 is returned and the backend
      // is not told.
      changed = false;
    }
  });
  if (changed) {
    ActiveBackend().WindowChanged(window);
  }
  return previous;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return 0;
  }
  // Only the owner, style and extended style are readable. Every other index, like an unknown
  // window, reads 0.
  switch (index) {
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(record->owner);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(ComposedStyle(*record));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(record->exStyle);
    default:
      return 0;
  }
}

HWND GetWindowOwner(HWND window) {
  const auto record = Registry().FindLive(window);
  return record ? record->owner : nullptr;
}

bool SetWindowTextW(HWND window, std::wstring_view title) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  // Titles are set only on the window's own thread, while GetWindowTextW reads them from any
  // thread.
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("SetWindowTextW", window);
  }
  Registry().Update(window, [&](WindowRecord& r) { r.title = std::wstring(title); });
  ActiveBackend().WindowChanged(window);
  return true;
}

std::wstring GetWindowTextW(HWND window) {
  const auto record = Registry().FindLive(window);
  return record ? record->title : std::wstring();
}

std::vector<HWND> EnumerateWindows() { return Registry().LiveHandles(); }

std::optional<WindowInfo> GetWindowInfo(HWND window) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return std::nullopt;
  }
  // A snapshot of the record, with the style composed the same way GetWindowLongPtrW reports it.
  return WindowInfo{window,
                    record->className,
                    record->title,
                    ComposedStyle(*record),
                    record->exStyle,
                    record->rect,
                    record->visible,
                    record->enabled,
                    record->minimized,
                    record->owner,
                    record->queue->OwnerThread()};
}

}  // namespace orrin::kit
