#pragma once
// The display backend: each kit window is an undecorated GTK 3 window on the display thread
// (GtkDisplay.h), drawn from the kit's own paint of its control tree (CairoPainter.h).
//
// How the kit and GTK meet:
// - windows: creation, changes and destruction are mirrored onto the window's GTK peer on the
//   display thread, posted in order; the kit's state stays the truth. Input arriving at the peer
//   is posted to the window as kit messages (WindowPeer.h);
// - painting: a paint on the window's thread draws into an image the size of the client area;
//   when the paint ends the image replaces the peer's and the peer redraws from it;
// - rich edits: after each paint the window's visible rich edits are mirrored as GTK entries over
//   them (EntryMirror.h);
// - message boxes: GTK message dialogs beside a kit modal loop (MessageBoxes.h).
//
// Threading: the IBackend methods may be called from any window thread; GTK is touched only on
// the display thread. Each peer's drawn image is guarded by the peer's mutex; the peer table by
// its own (GtkBackendState.h).

#include <memory>
#include <string>

#include "kit/IBackend.h"
#include "kit/gtk/DisplayBackend.h"

namespace orrin::kit::gtk {

class GtkDisplay;
struct GtkBackendState;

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
  // Its peers and open message boxes (GtkBackendState.h).
  [[nodiscard]] GtkBackendState& State() const { return *state_; }

 private:
  GtkDisplay& display_;
  std::unique_ptr<GtkBackendState> state_;
};

}  // namespace orrin::kit::gtk
