#pragma once
// Drives kit windows the way a user would, for tests: finds windows by class name and controls by
// name, types into text fields, clicks, drags, answers message boxes, plays the page side of
// browser controls, waits until every window thread is idle and moves the virtual clock.
//
// The driver uses only the kit's public interfaces. An action on a window runs on that window's
// thread: directly when the driver is on it, otherwise as a task handed to it, so a window thread
// must be running a message loop (a modal loop, for example). Every wait is bounded
// by a watchdog in real time; running into it is reported as a failure, never as a hang.
//
// An action that starts a modal loop on the driver's own thread does not return until that loop
// ends, so drive modal flows that run on another thread.
//
// Actions answer a DriverResult: success, or the reason why nothing was done ("control \"x\" is
// disabled"). A click or typing happens only where a user could: the window visible and enabled,
// the control visible and enabled, and (for a click) not covered by another control.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/VirtualClock.h"
#include "kit/Browser.h"
#include "kit/BrowserInterfaces.h"
#include "kit/HeadlessBackend.h"
#include "kit/RichEdit.h"
#include "kit/WindowApi.h"

namespace orrin::kit {

struct DriverResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  [[nodiscard]] static DriverResult Success() { return {}; }
  [[nodiscard]] static DriverResult Failure(std::string why) { return DriverResult{false, std::move(why)}; }
};

// A control as the driver reads it. Fields of other control types keep their defaults.
struct ControlState {
  std::wstring className;
  std::wstring name;
  std::wstring text;
  bool visible = false;     // the control and all its ancestors are shown
  bool ownVisible = false;  // its own flag
  bool enabled = false;
  bool mouseEnabled = false;
  bool focused = false;
  RECT rect{};
  RECT padding{};
  int fixedWidth = 0;
  int fixedHeight = 0;
  bool isFloat = false;
  uint32_t bkColor = 0;
  std::wstring bkImage;        // the image description as set
  std::wstring bkImageFile;    // its file part
  bool bkImageCached = false;  // the window holds the file in its image cache
  uint64_t bkImageFingerprint = 0;
  int bkImageWidth = 0;
  int bkImageHeight = 0;
  std::vector<std::pair<std::wstring, std::wstring>> layoutAttributes;
  std::wstring toolTip;
  size_t childCount = 0;
  // Label and its kinds.
  std::wstring displayText;
  int font = -1;
  uint32_t textColor = 0;
  uint32_t disabledTextColor = 0;
  UINT textStyle = 0;
  // Button and Option.
  uint32_t hotTextColor = 0;
  std::wstring stateImage;
  bool hot = false;              // the pointer is on it
  std::optional<bool> selected;  // Option only
  std::wstring group;
  // RichEdit.
  int limit = 0;
  bool wantTab = false;
  bool password = false;
  bool readOnly = false;
  std::wstring hint;
  bool hintShown = false;
  CharFormat charFormat;
  // Progress.
  std::wstring foreImage;
  int value = 0;
  int minValue = 0;
  int maxValue = 0;
  // Browser.
  std::wstring url;
  std::wstring extraHeaders;
  int navigationCount = 0;
  bool documentComplete = false;
  bool scrollBars = true;
  bool shownToEngine = false;                 // what the engine was last told about visibility
  std::vector<ScriptCallRecord> scriptCalls;  // the page's calls on window.external, in order
};

class TestDriver {
 public:
  // `clock` is the virtual clock the test installed; only AdvanceClock needs it.
  explicit TestDriver(platform::VirtualClock* clock = nullptr,
                      std::chrono::milliseconds watchdog = std::chrono::seconds{10});

  // Windows.
  [[nodiscard]] HWND FindWindow(std::wstring_view className) const;
  [[nodiscard]] std::vector<HWND> FindWindows(std::wstring_view className) const;
  // Pumps and waits until a window of that class exists (and is visible, if asked); null when the
  // watchdog ran out.
  [[nodiscard]] HWND WaitForWindow(std::wstring_view className, bool visible = true);
  // Waits until `window` is gone.
  [[nodiscard]] DriverResult WaitForWindowGone(HWND window);
  [[nodiscard]] std::optional<WindowInfo> ReadWindow(HWND window) const;

  // Controls.
  [[nodiscard]] std::optional<ControlState> ReadControl(HWND window, std::wstring_view name);
  // Every control of the window, in tree order.
  [[nodiscard]] std::vector<ControlState> ReadTree(HWND window);
  // Focuses a text field and types `text` into it character by character ('\t' and '\r' act as
  // the keys would; the field's limit applies).
  DriverResult Type(HWND window, std::wstring_view name, std::wstring_view text);
  // Presses and releases the mouse in the middle of a control.
  DriverResult Click(HWND window, std::wstring_view name);
  // Moves the mouse onto the middle of a control (hover), or with an empty name out of the window.
  DriverResult Hover(HWND window, std::wstring_view name);
  // A key press (VK_RETURN, VK_SPACE, ...) for the focused control.
  DriverResult PressKey(HWND window, WPARAM key);
  // Drags the window by `dx`, `dy` from a point of its client area; fails outside its caption band.
  DriverResult Drag(HWND window, POINT from, int dx, int dy);

  // The page side of a browser control: the document completes, the page's script calls
  // window.external, the person at the page fills in and submits its form (through the engine;
  // fails where the engine cannot).
  DriverResult CompleteNavigation(HWND window, std::wstring_view browser);
  DriverResult SubmitPageForm(HWND window, std::wstring_view browser,
                              std::vector<std::pair<std::wstring, std::wstring>> fields = {});
  [[nodiscard]] std::optional<ScriptCallResult> CallScript(HWND window, std::wstring_view browser,
                                                           std::wstring_view method,
                                                           std::vector<ScriptValue> arguments);
  // Runs `script` in the page of a browser control whose engine runs script (a click on one of the
  // page's buttons, say); fails where the engine cannot. Returns once the engine has it, not when
  // the script has run.
  DriverResult RunPageScript(HWND window, std::wstring_view browser, std::wstring_view script);

  // The tooltip the window shows now (headless backend); empty for none.
  [[nodiscard]] std::wstring ShownToolTip(HWND window) const;

  // Message boxes (headless backend).
  void AnswerNextMessageBox(int answer);
  [[nodiscard]] std::vector<MessageBoxRecord> MessageBoxes() const;
  void ClearMessageBoxes();

  // Handles everything the driver's thread has to handle and waits until every other window
  // thread is idle, until nothing moves.
  DriverResult PumpUntilIdle();
  // Moves the virtual clock forward by `step`, stopping at every timer that falls due on the way
  // and letting every thread handle it, so a periodic timer fires once per period.
  DriverResult AdvanceClock(std::chrono::milliseconds step);

  // Runs `action` on the window's thread and waits for it (or for the thread to go idle inside a
  // loop the action started). When the watchdog runs out before the thread took the action, the
  // action is dropped; `action` must own what it uses, since it may outlive this call.
  DriverResult RunOnWindowThread(HWND window, const std::function<void()>& action);

 private:
  DriverResult PumpCurrentThread(std::chrono::steady_clock::time_point deadline);
  DriverResult Finish(const DriverResult& ran, const DriverResult& outcome);
  [[nodiscard]] HeadlessBackend* Headless() const;

  platform::VirtualClock* clock_;
  std::chrono::milliseconds watchdog_;
};

}  // namespace orrin::kit
