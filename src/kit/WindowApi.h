#pragma once
// Native windows of the kit: creation, destruction, visibility, activation, geometry, owners and
// the screen, with the function names the SDK windows call.
//
// Every kit window is a top-level window; a parent given at creation is its owner. A window
// belongs to the thread that created it: that thread receives its messages, and the functions
// that change a window (marked "window thread") refuse, log and return a failure value when called
// from another thread. Functions that only read a window, EnableWindow, SetActiveWindow and
// SetWindowLongPtrW may be called from any thread; messages they cause for a window of another
// thread are posted to it, never sent.
//
// Destroying a window first destroys the windows it owns on the same thread, then delivers
// WM_DESTROY; after that the handle is no longer a window. WM_NCDESTROY, the final message (where
// a self-deleting window object deletes itself), follows once no call of that window's procedure
// is in progress, so the kit never returns into a deleted window object.

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/IWindowProc.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class PaintManager;

struct WindowCreateParams {
  HWND owner = nullptr;
  std::wstring className;
  std::wstring title;
  UINT style = 0;
  UINT exStyle = 0;
  int x = 0;  // CW_USEDEFAULT for x or cx lets the kit choose (0 for the position, 0 for the size)
  int y = 0;
  int cx = 0;
  int cy = 0;
};

// Creates a window whose messages go to `proc`, on and for the calling thread. WM_CREATE is
// delivered before this returns; when the procedure answers it with -1 or throws, the window is
// destroyed again (its final message included) and the result is null, with the reason in
// LastWindowError(). WS_VISIBLE in the style shows the window once created.
[[nodiscard]] HWND CreateNativeWindow(const WindowCreateParams& params, IWindowProc& proc);
// Window thread.
bool DestroyWindow(HWND window);

[[nodiscard]] bool IsWindow(HWND window);
// Window thread. SW_SHOW, SW_SHOWNORMAL and SW_RESTORE activate the window; SW_SHOWNOACTIVATE and
// SW_SHOWNA do not. WM_SHOWWINDOW is sent only when the visibility changes. Returns whether the
// window was visible before.
bool ShowWindow(HWND window, int command);
[[nodiscard]] bool IsWindowVisible(HWND window);
[[nodiscard]] bool IsIconic(HWND window);
// Returns whether the window was disabled before.
bool EnableWindow(HWND window, bool enable);
[[nodiscard]] bool IsWindowEnabled(HWND window);

// The window that was activated last (by showing it, SetWindowPos or SetActiveWindow). Activating
// a window sends WM_ACTIVATE(WA_INACTIVE) to the one it replaces and WM_ACTIVATE(WA_ACTIVE) to it;
// a hidden, disabled or destroyed window cannot be activated. Returns the previous active window.
HWND SetActiveWindow(HWND window);
[[nodiscard]] HWND GetActiveWindow();

// Screen rectangle of a window; for a handle the kit did not issue, of the game's window the
// display knows by it (an X11 window). On failure (not a window) `rect` is set to all zero.
bool GetWindowRect(HWND window, RECT* rect);
// 0, 0, width, height. All zero on failure.
bool GetClientRect(HWND window, RECT* rect);
// Window thread. WM_MOVE and WM_SIZE follow when position or size changed.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
// Window thread. Honours SWP_NOMOVE, SWP_NOSIZE, SWP_NOACTIVATE, SWP_SHOWWINDOW, SWP_HIDEWINDOW
// and SWP_NOREDRAW; the kit keeps no z-order, so `insertAfter` and SWP_NOZORDER change nothing.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// GWLP_HWNDPARENT sets the owner (any handle, also one the kit did not issue; a window cannot own
// itself), GWL_STYLE and GWL_EXSTYLE the styles. Returns the previous value, 0 on failure.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
[[nodiscard]] LONG_PTR GetWindowLongPtrW(HWND window, int index);
[[nodiscard]] HWND GetWindowOwner(HWND window);

// Window thread.
bool SetWindowTextW(HWND window, std::wstring_view title);
[[nodiscard]] std::wstring GetWindowTextW(HWND window);

// SM_CXSCREEN and SM_CYSCREEN from the backend; 0 for anything else.
[[nodiscard]] int GetSystemMetrics(int index);

// Marks the window for a WM_PAINT, delivered when its thread's queue has nothing posted. Hidden
// windows are not painted. Window thread.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
// Window thread: delivers a pending WM_PAINT now.
bool UpdateWindow(HWND window);

// What a window procedure does with messages it does not handle: WM_CLOSE destroys the window,
// WM_SYSCOMMAND minimises (SC_MINIMIZE), restores (SC_RESTORE) or closes (SC_CLOSE), WM_NCHITTEST
// answers HTCLIENT; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reading windows, any thread.
struct WindowInfo {
  HWND handle = nullptr;
  std::wstring className;
  std::wstring title;
  UINT style = 0;  // with WS_VISIBLE and WS_DISABLED as the window's state has them
  UINT exStyle = 0;
  RECT rect{};
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  HWND owner = nullptr;
  std::thread::id thread;
};
// Live windows in creation order.
[[nodiscard]] std::vector<HWND> EnumerateWindows();
[[nodiscard]] std::optional<WindowInfo> GetWindowInfo(HWND window);
[[nodiscard]] bool IsWindowThread(HWND window);

// The paint manager attached to a window; null when there is none or when called from another
// thread than the window's (its controls belong to that thread).
[[nodiscard]] PaintManager* GetWindowPaintManager(HWND window);
// Window thread: attaches (or, with null, detaches) the paint manager of a window.
void AttachPaintManager(HWND window, PaintManager* manager);

// Why the last CreateNativeWindow on this thread failed; empty after a success.
[[nodiscard]] std::string LastWindowError();

}  // namespace orrin::kit
