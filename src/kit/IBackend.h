#pragma once
// What a display backend gives the window kit: the screen, native peers of the kit's windows,
// drawing, text measurement, message boxes and the browser engine. The kit keeps every piece of
// window and control state itself; a backend only mirrors it and draws.
//
// Backends: "headless" (HeadlessBackend, the default: complete, draws nothing, answers message
// boxes from a queue) and later a display backend. One is chosen at run time (Backend.h).
// Threading: every method may be called from any window thread, concurrently.

#include <memory>
#include <string_view>

#include "kit/FontInfo.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class Browser;
class IBrowserPeer;
class IPainter;

class IBackend {
 public:
  virtual ~IBackend() = default;

  [[nodiscard]] virtual std::string_view Name() const = 0;

  [[nodiscard]] virtual SIZE ScreenSize() const = 0;
  // Dots per inch of the display; 96 means no scaling.
  [[nodiscard]] virtual int Dpi() const = 0;

  // Native peers, called once the kit's own state has changed: creation and destruction on the
  // window's thread, changes on whichever thread made them (read the state with GetWindowInfo).
  virtual void WindowCreated(HWND window) = 0;
  // Visibility, geometry, enabled state, owner, styles or title changed.
  virtual void WindowChanged(HWND window) = 0;
  virtual void WindowDestroyed(HWND window) = 0;

  // A painter for one paint of `window`.
  [[nodiscard]] virtual std::unique_ptr<IPainter> BeginPaint(HWND window) = 0;
  // Extent of one line (or of several, split at '\n') of `text` in `font`.
  [[nodiscard]] virtual SIZE MeasureText(std::wstring_view text, const FontInfo& font) const = 0;

  // The screen rectangle of a window the kit did not create (a game's window, by the handle the
  // game handed over); false when the backend knows no such window.
  virtual bool ForeignWindowRect(HWND window, RECT& rect) const {
    (void)window;
    (void)rect;
    return false;
  }

  // The player pressed the mouse on `window`'s caption band at `screenPoint`: the window follows
  // the pointer until the button is released. Called on the window's thread; a backend without a
  // pointer leaves the window where it is.
  virtual void BeginMoveDrag(HWND window, POINT screenPoint) {
    (void)window;
    (void)screenPoint;
  }

  // The pointer rests on a control of `window` whose tooltip is `text` (empty: on none). Called on
  // the window's thread when the control under the pointer changes; a backend without a pointer
  // shows nothing.
  virtual void ShowToolTip(HWND window, std::wstring_view text) {
    (void)window;
    (void)text;
  }

  // A modal message box; returns the ID* value of the chosen button.
  virtual int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) = 0;

  // The engine behind a browser control; lives as long as the control.
  [[nodiscard]] virtual std::unique_ptr<IBrowserPeer> CreateBrowserPeer(Browser& control) = 0;
};

}  // namespace orrin::kit
