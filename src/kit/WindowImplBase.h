#pragma once
// The base of every SDK window: a native window whose controls come from a layout file, and the
// virtual slots a window overrides, in this order: window class name, message handler, final
// message, destructor, window initialisation, skin folder, layout file, notification handler
// (Notify) and the creation hook.
//
// Creation (Create): the native window is made on the calling thread, which then owns it. During
// its WM_CREATE the paint manager reads the layout GetSkinFile() from GetSkinFolder(), the window
// takes the layout's size, OnWindowCreated runs, then InitWindow. A layout that cannot be read, a
// control a window requires (PaintManager::RequireControl) that is missing, or any exception in
// those two slots makes the creation fail: Create returns null, LastWindowError() and the log tell
// why, and the window has already received its final message. A self-deleting window object is
// then gone, so a caller must not touch it after a null result.
//
// Lifetime: OnFinalMessage runs after the window's last message (WM_NCDESTROY); a window object
// that owns itself deletes itself there (`delete this`) and nothing of the kit touches it after.
// An object destroyed while its window is still up destroys the window first (its own overrides
// are no longer called then).
//
// Messages: HandleMessage receives every message of the window. An override handles what it wants
// and passes the rest on to WindowImplBase::HandleMessage, which runs the paint manager (paint,
// layout, mouse and keyboard for the controls, caption hit test) and then DefWindowProcW (a
// WM_CLOSE destroys the window). "windowinit" and "click" reach Notify.
//
// Threading: everything here runs on the window's thread, asserted. Other threads post messages
// to GetHWND().

#include <string>
#include <string_view>

#include "kit/IWindowProc.h"
#include "kit/Notification.h"
#include "kit/PaintManager.h"
#include "kit/ThreadChecker.h"
#include "kit/WindowMessages.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class WindowImplBase : public INotify, private IWindowProc {
 public:
  WindowImplBase() = default;
  WindowImplBase(const WindowImplBase&) = delete;
  WindowImplBase& operator=(const WindowImplBase&) = delete;

  // The native window class name, also what the test driver finds windows by.
  [[nodiscard]] virtual std::wstring GetWindowClassName() const = 0;
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // After the window's last message; the handle is already invalid.
  virtual void OnFinalMessage(HWND window);
  virtual ~WindowImplBase();
  // Once the controls exist and the window has its size; before "windowinit".
  virtual void InitWindow();
  // Where the layout is: the kit's current resource folder by default (empty when a skin package
  // is used, which means the package). See ResolveSkinLocation.
  [[nodiscard]] virtual std::wstring GetSkinFolder();
  // The layout file; empty means no layout (an empty container).
  [[nodiscard]] virtual std::wstring GetSkinFile();
  void Notify(Notification& notification) override;
  // The creation hook: the native window exists and its controls are built; runs before
  // InitWindow.
  virtual void OnWindowCreated();

  // Creates the native window (see above). `owner` may be null. CW_USEDEFAULT lets the kit choose.
  HWND Create(HWND owner, std::wstring_view title, UINT style, UINT exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  HWND Create(HWND owner, std::wstring_view title, UINT style, UINT exStyle, const RECT& rect);
  [[nodiscard]] HWND GetHWND() const { return hwnd_; }

  // Shows (activating it or not) or hides the window.
  void ShowWindow(bool show = true, bool activate = true);
  // Runs the modal loop (ModalLoop.h) and returns its close code. The object may be gone when this
  // returns (a self-deleting window deletes itself when closed), so nothing may follow on it.
  UINT_PTR ShowModal();
  // Posts WM_CLOSE with `code`.
  void Close(UINT_PTR code = IDOK);
  // Centres the window on its owner, or on the screen when the owner has no rectangle.
  void CenterWindow();
  // Minimises the window (the system command SC_MINIMIZE).
  void Minimize();

  [[nodiscard]] PaintManager& GetPaintManager() { return paintManager_; }

 private:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCreate();
  [[nodiscard]] bool BuildControls(std::string& error);

  HWND hwnd_ = nullptr;
  PaintManager paintManager_;
  ThreadChecker thread_;
};

}  // namespace orrin::kit
