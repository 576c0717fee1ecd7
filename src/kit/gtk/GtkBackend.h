#pragma once
// The display backend: each kit window is an undecorated GTK 3 window on the display thread
// (GtkDisplay.h), drawn from the kit's own paint of its control tree (CairoPainter.h).
//
// How the kit and GTK meet:
// - windows: creation, changes and destruction are mirrored onto the window's GTK peer on the
//   display thread, posted in order; the kit's state stays the truth. A move the window manager
//   or a caption drag makes is reported back to the window's thread as a MoveWindow;
// - painting: a paint on the window's thread draws into an image the size of the client area;
//   when the paint ends the image replaces the peer's and the peer redraws from it;
// - input: presses, releases, motion and keys arrive at the peer and are posted to the window as
//   kit messages (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_KEYDOWN, WM_CHAR); a press on the caption band
//   starts a move drag from the window's thread;
// - rich edits: after each paint the window's visible rich edits are mirrored as GTK entries over
//   them in the window's child layer (GtkChildLayer.h) with their limit, mask, hint, want-tab and
//   background; what the player types (input methods included) is copied back into the rich edit
//   on the window's thread, with "textchanged", so windows read the text as before;
// - message boxes: a GTK message dialog on the display thread while the calling thread runs a
//   kit modal loop on a hidden stand-in window owned by the box's owner, so the owner is disabled
//   and that thread's timers and posted messages keep being served.
//
// Threading: the IBackend methods may be called from any window thread; GTK is touched only on
// the display thread. Each peer's drawn image is guarded by the peer's mutex; the peer table by
// the backend's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/IBackend.h"
#include "kit/gtk/DisplayBackend.h"
#include "kit/gtk/CairoPainter.h"

namespace orrin::kit::gtk {

class GtkDisplay;


// The class name of the hidden window a message box runs its modal loop on.
inline constexpr std::wstring_view kMessageBoxHostClass = L"OrrinMessageBoxHost";

struct OpenMessageBox {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
};

// A GTK entry over a rich edit, as the display shows it (for tests).
struct ShownEntry {
  RECT rect{};  // client coordinates of its window
  std::wstring text;
  std::wstring hint;
  int maxLength = 0;  // 0: no limit
  bool masked = false;
  wchar_t mask = 0;
  bool editable = true;
  bool wantsTab = false;
  bool visible = false;
};

class GtkBackend final : public IBackend {
 public:
  explicit GtkBackend(GtkDisplay& display);
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  [[nodiscard]] std::string_view Name() const override { return kGtkBackendName; }
  [[nodiscard]] SIZE ScreenSize() const override;
  [[nodiscard]] int Dpi() const override { return 96; }
  void WindowCreated(HWND window) override;
  void WindowChanged(HWND window) override;
  void WindowDestroyed(HWND window) override;
  [[nodiscard]] std::unique_ptr<IPainter> BeginPaint(HWND window) override;
  [[nodiscard]] SIZE MeasureText(std::wstring_view text, const FontInfo& font) const override;
  int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) override;
  [[nodiscard]] std::unique_ptr<IBrowserPeer> CreateBrowserPeer(Browser& control) override;
  void BeginMoveDrag(HWND window, POINT screenPoint) override;
  void ShowToolTip(HWND window, std::wstring_view text) override;
  bool ForeignWindowRect(HWND window, RECT& rect) const override;

  [[nodiscard]] GtkDisplay& Display() const { return display_; }

  // For tests and tools. The message boxes open now, oldest first.
  [[nodiscard]] std::vector<OpenMessageBox> OpenMessageBoxes() const;
  // Answers the oldest open message box as if its button `answer` (IDOK, IDCANCEL, ...) was
  // pressed. False when no box is open.
  bool AnswerMessageBox(int answer);
  // The entries over `window`'s rich edits, in no particular order. Any thread but the display's.
  [[nodiscard]] std::vector<ShownEntry> EntriesOf(HWND window) const;
  // The oldest open message box as the X server shows it; null when none is on the screen yet.
  [[nodiscard]] SurfacePtr CaptureMessageBox() const;
  // The window as it was last drawn (its client area); null when it has not been drawn.
  [[nodiscard]] SurfacePtr LastFrame(HWND window) const;
  // Whether the window's peer is mapped on the screen. Any thread but the display's.
  [[nodiscard]] bool IsOnScreen(HWND window) const;
  // The window as the X server shows it; null without a shown peer. Any thread but the display's.
  [[nodiscard]] SurfacePtr CaptureFromScreen(HWND window) const;

 private:
  struct Impl;
  GtkDisplay& display_;
  std::unique_ptr<Impl> impl_;
};

// The active backend as the display backend; null while another one is active. Programs linked
// with the backend itself (the display tests).
[[nodiscard]] GtkBackend* ActiveGtkBackend();

// Draws `window`'s control tree into a new image through the same painter the display uses,
// laying it out first where needed. The window's thread. Null when the window has no paint
// manager or tree. Works on any backend (the tests' reference pictures are made this way).
// Programs linked with the backend itself.
[[nodiscard]] SurfacePtr RenderWindow(HWND window, int scale = 1);

}  // namespace orrin::kit::gtk
