/*
 * Implements the base window class. Create passes this object to CreateNativeWindow as the window
 * procedure. WindowProc records the handle at WM_CREATE and routes every message to HandleMessage,
 * where the paint manager gets each message first and DefWindowProcW takes the rest. OnCreate
 * builds the controls from the layout before either creation hook runs. After WM_NCDESTROY the
 * handle is cleared and OnFinalMessage runs, which may delete the object. The showing, centring
 * and minimising helpers assert the thread bound in OnCreate, while Close only posts.
 */
#include "kit/WindowImplBase.h"

#include <exception>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/Container.h"
#include "kit/MessageApi.h"
#include "kit/ModalLoop.h"
#include "kit/SkinResources.h"
#include "kit/ThreadQueue.h"
#include "kit/WindowApi.h"

namespace orrin::kit {

// An object that goes away while its window is still up (one that does not delete itself when
// closed, and ends first) takes its window with it, so no message reaches a destroyed object.
WindowImplBase::~WindowImplBase() {
  // DestroyWindow delivers WM_NCDESTROY back through WindowProc, which clears hwnd_ before this
  // destructor finishes; during destruction the calls resolve to this class's own handlers.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    thread_.Check("Destroying a window object");
    DestroyWindow(hwnd_);
  }
}

LRESULT WindowImplBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // hwnd_ is taken from the first WM_CREATE so that OnCreate and the paint manager see the handle;
  // a handle already set is kept.
  if (hwnd_ == nullptr && message == WM_CREATE) {
    hwnd_ = window;
  }
  if (message != WM_NCDESTROY) {
    return HandleMessage(message, wParam, lParam);
  }
  // The handler still sees hwnd_ here; it is cleared before OnFinalMessage because that call may
  // delete this object, after which only the saved result is used.
  const LRESULT result = HandleMessage(message, wParam, lParam);
  hwnd_ = nullptr;
  OnFinalMessage(window);  // may delete this object
  return result;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    return OnCreate();
  }
  if (message == WM_DESTROY) {
    // Unregisters this object as notifier before the paint manager handles WM_DESTROY; the message
    // still goes on to the paint manager below.
    paintManager_.RemoveNotifier(this);
  }
  LRESULT result = 0;
  // WM_NCDESTROY skips the paint manager and goes straight to DefWindowProcW, which answers 0 for
  // it.
  if (message != WM_NCDESTROY && paintManager_.MessageHandler(message, wParam, lParam, result)) {
    return result;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND) {}

void WindowImplBase::InitWindow() {}

std::wstring WindowImplBase::GetSkinFolder() { return base::Utf8ToWide(CurrentSkinSource().folder); }

std::wstring WindowImplBase::GetSkinFile() { return {}; }

void WindowImplBase::Notify(Notification&) {}

void WindowImplBase::OnWindowCreated() {}

// Runs inside WM_CREATE. Any failure answers -1, which makes the creation fail.
LRESULT WindowImplBase::OnCreate() {
  // Binds the thread checker here, on the thread running WM_CREATE, which is the thread that
  // called Create.
  thread_.Bind();
  paintManager_.Init(hwnd_);
  paintManager_.AddNotifier(this);
  std::string error;
  try {
    // A false BuildControls leaves its reason in error and skips both hooks; an exception from the
    // layout or either hook is caught here and never reaches CallProc.
    if (BuildControls(error)) {
      OnWindowCreated();
      InitWindow();
    }
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  if (!error.empty()) {
    // The reason is stored as the thread's last error before -1 is returned, so FailCreation,
    // which writes a generic reason only when none is set, keeps this one.
    ThreadQueue::Current()->SetLastError("window \"" + base::WideToUtf8(GetWindowClassName()) + "\": " + error);
    return -1;
  }
  return 0;
}

bool WindowImplBase::BuildControls(std::string& error) {
  const SkinLocation location = ResolveSkinLocation(GetSkinFolder());
  const std::wstring file = GetSkinFile();
  // An empty layout name attaches an empty Container as root and skips both loading and resizing.
  if (file.empty()) {
    paintManager_.AttachRoot(std::make_unique<Container>());
    return true;
  }
  if (!paintManager_.LoadLayout(location, file, error)) {
    return false;
  }
  const SIZE size = paintManager_.GetInitSize();
  // Only a positive initial size from the layout resizes the window; SWP_NOMOVE keeps the position
  // given to Create, and SWP_NOACTIVATE keeps it from activating while still inside WM_CREATE.
  if (size.cx > 0 && size.cy > 0) {
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

HWND WindowImplBase::Create(HWND owner, std::wstring_view title, UINT style, UINT exStyle, int x, int y, int cx,
                            int cy) {
  if (hwnd_ != nullptr) {
    SDK_LOG_ERROR("Window \"%s\" created twice", base::WideToUtf8(GetWindowClassName()).c_str());
    return nullptr;
  }
  const WindowCreateParams params{owner, GetWindowClassName(), std::wstring(title), style, exStyle, x, y, cx, cy};
  return CreateNativeWindow(params, *this);  // on failure this object may be gone: nothing may follow
}

HWND WindowImplBase::Create(HWND owner, std::wstring_view title, UINT style, UINT exStyle, const RECT& rect) {
  return Create(owner, title, style, exStyle, rect.left, rect.top, Width(rect), Height(rect));
}

void WindowImplBase::ShowWindow(bool show, bool activate) {
  thread_.Check("WindowImplBase::ShowWindow");
  kit::ShowWindow(hwnd_, show ? (activate ? SW_SHOW : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT_PTR WindowImplBase::ShowModal() {
  thread_.Check("WindowImplBase::ShowModal");
  return RunModalLoop(hwnd_);
}

// Posted rather than sent, so WM_CLOSE arrives through the message loop; left to DefWindowProcW it
// destroys the window, and the code travels in wParam.
void WindowImplBase::Close(UINT_PTR code) { PostMessageW(hwnd_, WM_CLOSE, code, 0); }

void WindowImplBase::CenterWindow() {
  thread_.Check("WindowImplBase::CenterWindow");
  RECT window{};
  GetWindowRect(hwnd_, &window);
  RECT reference{};
  // A window without owner passes a null handle, for which GetWindowRect returns false; that case
  // and an empty owner rectangle both fall back to the screen size.
  if (!GetWindowRect(GetWindowOwner(hwnd_), &reference) || IsEmpty(reference)) {
    reference = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  // Halves the difference of sizes: a 200-wide window on a 1000-wide screen at left 0 gets x = 0 +
  // (1000 - 200) / 2 = 400; a window larger than the reference gets a negative offset.
  const int x = reference.left + (Width(reference) - Width(window)) / 2;
  const int y = reference.top + (Height(reference) - Height(window)) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowImplBase::Minimize() {
  thread_.Check("WindowImplBase::Minimize");
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

}  // namespace orrin::kit
