#pragma once
// The headless backend: everything the kit does works, nothing is drawn. It is the default and
// the one the tests run on.
//
// What it does in place of a display:
// - the screen is 1920 x 1080 at 96 DPI unless set otherwise;
// - text is measured with fixed advances: a wide (East Asian) character is the font size wide,
//   any other character half of it rounded up; a line is the font size high;
// - paints go to a painter that draws nothing (the kit still lays controls out and loads the
//   images it would draw);
// - a browser control's engine comes from the factory installed with SetHeadlessBrowserEngine (the
//   kit cannot fetch pages itself: it stands on platform and base alone, so the layer that owns
//   the transport installs a fetching engine); without one the engine loads nothing and the page
//   side (document complete, script calls on the external object) is played through the browser
//   control's own entry points;
// - a message box does not wait for a user: it takes the next answer queued with
//   QueueMessageBoxAnswer, or, with none queued, the box's last button (OK for an OK box; Cancel,
//   No or Ignore where the box has one) and logs a warning. Every box is recorded.
// Threading: all methods may be called from any thread; one mutex guards the settings, the
// queued answers and the records.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/IBackend.h"
#include "platform/Mutex.h"

namespace orrin::kit {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
  int answer = 0;
  bool answeredByDefault = false;  // no answer was queued
};

// Makes the engine of one browser control in headless mode; may return null (no engine).
using BrowserEngineFactory = std::function<std::unique_ptr<IBrowserPeer>(Browser& control)>;

// Installs the factory for controls that join a window from now on; an empty one restores the
// engine that loads nothing. Any thread.
void SetHeadlessBrowserEngine(BrowserEngineFactory factory);

// The engine a browser control gets without a display: the installed one, else a page engine that
// shows nothing. A display backend without a web engine falls back to it.
[[nodiscard]] std::unique_ptr<IBrowserPeer> CreateHeadlessBrowserPeer(Browser& control);

class HeadlessBackend final : public IBackend {
 public:
  [[nodiscard]] std::string_view Name() const override { return "headless"; }
  [[nodiscard]] SIZE ScreenSize() const override;
  [[nodiscard]] int Dpi() const override;
  void WindowCreated(HWND) override {}
  void WindowChanged(HWND) override {}
  void WindowDestroyed(HWND window) override;
  [[nodiscard]] std::unique_ptr<IPainter> BeginPaint(HWND window) override;
  [[nodiscard]] SIZE MeasureText(std::wstring_view text, const FontInfo& font) const override;
  void ShowToolTip(HWND window, std::wstring_view text) override;
  int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) override;
  [[nodiscard]] std::unique_ptr<IBrowserPeer> CreateBrowserPeer(Browser& control) override;

  void SetScreenSize(SIZE size);
  void SetDpi(int dpi);

  // The tooltip `window` shows now; empty for none.
  [[nodiscard]] std::wstring ShownToolTip(HWND window) const;

  // The answer the next message box gives (IDOK, IDCANCEL, ...), in the order queued.
  void QueueMessageBoxAnswer(int answer);
  [[nodiscard]] std::vector<MessageBoxRecord> MessageBoxes() const;
  // Drops the queued answers and the records.
  void ClearMessageBoxes();

  // The answer of a box of `type` that nobody answered.
  [[nodiscard]] static int DefaultAnswer(UINT type);

 private:
  mutable platform::Mutex mutex_;
  SIZE screen_ ORRIN_GUARDED_BY(mutex_){1920, 1080};
  int dpi_ ORRIN_GUARDED_BY(mutex_) = 96;
  std::deque<int> answers_ ORRIN_GUARDED_BY(mutex_);
  std::vector<MessageBoxRecord> boxes_ ORRIN_GUARDED_BY(mutex_);
  std::map<HWND, std::wstring> toolTips_ ORRIN_GUARDED_BY(mutex_);  // shown ones only
};

}  // namespace orrin::kit
