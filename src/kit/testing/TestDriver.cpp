/*
 * Implements the test driver: the actions package their work as lambdas that RunOnWindowThread
 * runs on the target window's thread, and most then go through Finish, which pumps until every
 * thread is idle before the result is returned. The lambdas capture copies of their arguments and
 * write into shared_ptr state, because the task may outlive the call that posted it.
 * WindowRefusal, ControlRefusal and UsableControl check that a user could act on the target, and
 * Snapshot copies a control into a ControlState, filling fields for particular kinds through
 * dynamic_cast. AdvanceClock moves the virtual clock from timer to timer, pumping between steps.
 */
#include "kit/testing/TestDriver.h"

#include <memory>
#include <thread>

#include "base/Text.h"
#include "kit/Backend.h"
#include "kit/Browser.h"
#include "kit/Button.h"
#include "kit/Container.h"
#include "kit/ImageDescription.h"
#include "kit/MessageApi.h"
#include "kit/Option.h"
#include "kit/PaintManager.h"
#include "kit/Progress.h"
#include "kit/WindowMessages.h"
#include "platform/Mutex.h"

namespace orrin::kit {

namespace {

using Clock = std::chrono::steady_clock;
// Sleep between polls in WaitForWindow and WaitForWindowGone, and the longest single
// condition-variable wait in RunOnWindowThread, so the idle and deadline checks run at least this
// often.
constexpr auto kPollInterval = std::chrono::milliseconds{1};

// Failure messages are std::string, so wide class names, control names and control descriptions
// pass through here first.
std::string Utf8(std::wstring_view text) { return base::WideToUtf8(text); }

// Gives the form used in failure messages: class L"Button" with name L"ok" gives `Button "ok"`,
// which reads as `Button "ok" is disabled`.
std::string Describe(const Control& control) {
  return Utf8(control.GetClass()) + " \"" + Utf8(control.GetName()) + "\"";
}

// Each Read* helper writes only when its dynamic_cast succeeds, so fields for kinds the control is
// not keep the defaults ControlState gives them.
void ReadLabel(const Control& control, ControlState& state) {
  const auto* label = dynamic_cast<const Label*>(&control);
  if (label == nullptr) {
    return;
  }
  state.displayText = label->GetDisplayText();
  state.font = label->GetFont();
  state.textColor = label->GetTextColor();
  state.disabledTextColor = label->GetDisabledTextColor();
  state.textStyle = label->GetTextStyle();
}

// The two casts are independent with no early return, so a control that is both a Button and an
// Option gets both groups of fields; `selected` stays nullopt for anything that is not an Option.
void ReadButton(const Control& control, ControlState& state) {
  if (const auto* button = dynamic_cast<const Button*>(&control)) {
    state.hotTextColor = button->GetHotTextColor();
    state.stateImage = button->CurrentStateImage();
    state.hot = button->IsHot();
  }
  if (const auto* option = dynamic_cast<const Option*>(&control)) {
    state.selected = option->IsSelected();
    state.group = option->GetGroup();
  }
}

void ReadEdit(const Control& control, ControlState& state) {
  const auto* edit = dynamic_cast<const RichEdit*>(&control);
  if (edit == nullptr) {
    return;
  }
  state.limit = edit->GetLimitText();
  state.wantTab = edit->IsWantTab();
  state.password = edit->IsPasswordMode();
  state.readOnly = edit->IsReadOnly();
  state.hint = edit->GetHintText();
  state.hintShown = edit->IsHintShown();
  state.charFormat = edit->GetDefaultCharFormat();
}

// Three independent casts; a control that is no Container keeps a childCount of 0.
void ReadOthers(const Control& control, ControlState& state) {
  if (const auto* progress = dynamic_cast<const Progress*>(&control)) {
    state.foreImage = progress->GetForeImage();
    state.value = progress->GetValue();
    state.minValue = progress->GetMinValue();
    state.maxValue = progress->GetMaxValue();
  }
  if (const auto* browser = dynamic_cast<const Browser*>(&control)) {
    state.url = browser->GetUrl();
    state.extraHeaders = browser->GetExtraHeaders();
    state.navigationCount = browser->GetNavigationCount();
    state.documentComplete = browser->IsDocumentComplete();
    state.scrollBars = browser->AreScrollBarsVisible();
    state.shownToEngine = browser->IsShownToEngine();
    state.scriptCalls = browser->GetScriptCalls();
  }
  if (const auto* container = dynamic_cast<const Container*>(&control)) {
    state.childCount = container->GetCount();
  }
}

// Reads the control and its manager directly, so it is called only from lambdas that run on the
// window's thread; `focused` compares pointers, so only the exact control the manager holds as
// focus counts.
ControlState Snapshot(const Control& control, const PaintManager& manager) {
  ControlState state;
  state.className = std::wstring(control.GetClass());
  state.name = control.GetName();
  state.toolTip = control.GetToolTip();
  state.text = control.GetText();
  state.visible = control.IsVisible();
  state.ownVisible = control.GetOwnVisibility();
  state.enabled = control.IsEnabled();
  state.mouseEnabled = control.IsMouseEnabled();
  state.focused = manager.GetFocus() == &control;
  state.rect = control.GetPos();
  state.padding = control.GetPadding();
  state.fixedWidth = control.GetFixedWidth();
  state.fixedHeight = control.GetFixedHeight();
  state.isFloat = control.IsFloat();
  state.bkColor = control.GetBkColor();
  state.bkImage = control.GetBkImage();
  state.bkImageFile = ImageDescription::Parse(control.GetBkImage()).file;
  // The cached fields are filled only when the description names a file and the manager's cache
  // holds it; otherwise bkImageCached stays false and the fingerprint and size stay 0.
  if (const Image* image = manager.FindCachedImage(state.bkImageFile); image != nullptr && !state.bkImageFile.empty()) {
    state.bkImageCached = true;
    state.bkImageFingerprint = image->fingerprint;
    state.bkImageWidth = image->width;
    state.bkImageHeight = image->height;
  }
  state.layoutAttributes = control.GetLayoutAttributes();
  ReadLabel(control, state);
  ReadButton(control, state);
  ReadEdit(control, state);
  ReadOthers(control, state);
  return state;
}

// Whether a user could act on the window at all.
std::optional<std::string> WindowRefusal(HWND window) {
  // The checks run in order (gone, hidden, minimised, disabled) and only the first one that fails
  // is reported.
  const auto info = GetWindowInfo(window);
  if (!info) {
    return "the window is gone";
  }
  if (!info->visible) {
    return "window \"" + Utf8(info->className) + "\" is hidden";
  }
  if (info->minimized) {
    return "window \"" + Utf8(info->className) + "\" is minimised";
  }
  if (!info->enabled) {
    return "window \"" + Utf8(info->className) + "\" is disabled";
  }
  return std::nullopt;
}

// Whether a user could act on the control.
std::optional<std::string> ControlRefusal(const Control& control) {
  // Visibility is checked before enablement, so a control that is both hidden and disabled is
  // reported as hidden.
  if (!control.IsVisible()) {
    return Describe(control) + " is hidden";
  }
  if (!control.IsEnabled()) {
    return Describe(control) + " is disabled";
  }
  return std::nullopt;
}

// Shared through a shared_ptr by the posted task and the waiting driver, so it survives whichever
// side finishes last. `started` lets the driver tell a task that was never taken from one that was
// taken but has not finished.
struct TaskState {
  platform::Mutex mutex;
  platform::CondVar changed;
  bool started ORRIN_GUARDED_BY(mutex) = false;
  bool done ORRIN_GUARDED_BY(mutex) = false;
  bool cancelled ORRIN_GUARDED_BY(mutex) = false;  // the driver gave up before the task started
};

// Runs a pending layout pass, as painting would before the user sees the window: a user never
// clicks or drags a window whose controls have not found their places yet.
void LayOutIfNeeded(PaintManager& manager) {
  if (manager.IsUpdateNeeded()) {
    manager.UpdateLayout();
  }
}

// The control `name` of `window` when a user could act on it and it is a `Kind`; otherwise null,
// with `result` saying why (`notKind` follows the control's description).
template <typename Kind>
Kind* UsableControl(HWND window, const std::wstring& name, std::string_view notKind, DriverResult& result) {
  // The order of checks decides the message: window state first, then the lookup, then the kind,
  // then the control's own state, so a disabled Label asked for as a Button is reported with
  // `notKind`, not as disabled.
  if (auto refusal = WindowRefusal(window)) {
    result = DriverResult::Failure(*refusal);
    return nullptr;
  }
  PaintManager* manager = GetWindowPaintManager(window);
  // A window without a paint manager is reported the same way as a missing control.
  Control* control = manager != nullptr ? manager->FindControl(name) : nullptr;
  if (control == nullptr) {
    result = DriverResult::Failure("no control \"" + Utf8(name) + "\"");
    return nullptr;
  }
  auto* kind = dynamic_cast<Kind*>(control);
  if (kind == nullptr) {
    // `notKind` is appended as given, so it begins with a space: `Label "x"` plus " does not
    // respond to clicks".
    result = DriverResult::Failure(Describe(*control) + std::string(notKind));
    return nullptr;
  }
  if (auto refusal = ControlRefusal(*control)) {
    result = DriverResult::Failure(*refusal);
    return nullptr;
  }
  return kind;
}

}  // namespace

// `clock` may be null; only AdvanceClock then fails. `watchdog` bounds every wait in real time.
TestDriver::TestDriver(platform::VirtualClock* clock, std::chrono::milliseconds watchdog)
    : clock_(clock), watchdog_(watchdog) {}

HWND TestDriver::FindWindow(std::wstring_view className) const {
  const auto windows = FindWindows(className);
  // The first match in EnumerateWindows order, or null when none matches.
  return windows.empty() ? nullptr : windows.front();
}

std::vector<HWND> TestDriver::FindWindows(std::wstring_view className) const {
  std::vector<HWND> found;
  // Windows whose information cannot be read are skipped rather than compared.
  for (HWND window : EnumerateWindows()) {
    const auto info = GetWindowInfo(window);
    if (info && info->className == className) {
      found.push_back(window);
    }
  }
  return found;
}

HWND TestDriver::WaitForWindow(std::wstring_view className, bool visible) {
  const auto deadline = Clock::now() + watchdog_;
  // Looks before pumping, so a window that already exists is returned at once; pumping lets the
  // driver's own thread create windows while waiting, and its result is ignored because this loop
  // has its own deadline.
  while (Clock::now() < deadline) {
    for (HWND window : FindWindows(className)) {
      if (!visible || IsWindowVisible(window)) {
        return window;
      }
    }
    (void)PumpCurrentThread(deadline);
    std::this_thread::sleep_for(kPollInterval);
  }
  return nullptr;
}

DriverResult TestDriver::WaitForWindowGone(HWND window) {
  const auto deadline = Clock::now() + watchdog_;
  // A window that is already gone gives success at once, even before the deadline is checked.
  while (IsWindow(window)) {
    if (Clock::now() >= deadline) {
      return DriverResult::Failure("the window is still there after the watchdog");
    }
    (void)PumpCurrentThread(deadline);
    std::this_thread::sleep_for(kPollInterval);
  }
  return DriverResult::Success();
}

std::optional<WindowInfo> TestDriver::ReadWindow(HWND window) const { return GetWindowInfo(window); }

DriverResult TestDriver::RunOnWindowThread(HWND window, const std::function<void()>& action) {
  if (!IsWindow(window)) {
    return DriverResult::Failure("not a window");
  }
  // On the window's own thread the action runs inline and no watchdog applies.
  if (IsWindowThread(window)) {
    action();
    return DriverResult::Success();
  }
  auto state = std::make_shared<TaskState>();
  // The lambda holds its own copies of `state` and `action`, so the task stays usable after this
  // call has returned.
  const bool posted = PostTaskToWindowThread(window, [state, action] {
    {
      platform::MutexLock guard(state->mutex);
      // A driver that gave up before the task was taken has set `cancelled`, so the action never
      // runs late.
      if (state->cancelled) {
        return;
      }
      state->started = true;
    }
    action();
    platform::MutexLock guard(state->mutex);
    state->done = true;
    state->changed.NotifyAll();
  });
  if (!posted) {
    return DriverResult::Failure("the window's thread has ended");
  }
  // The watchdog counts from after the post, not from the start of the call.
  const auto deadline = Clock::now() + watchdog_;
  platform::MutexLock lock(state->mutex);
  while (!state->done) {
    // Taken but not done while the window thread is idle means the action is waiting inside a loop
    // of its own (a modal loop, say); this counts as success even though `done` is still false.
    if (state->started && IsWindowThreadIdle(window)) {
      return DriverResult::Success();  // the action runs a loop of its own and waits in it
    }
    if (Clock::now() >= deadline) {
      // Only an untaken task can be cancelled; one that has started keeps running after the
      // failure is returned.
      state->cancelled = !state->started;
      return DriverResult::Failure(state->started ? "the action did not finish within the watchdog"
                                                  : "the window's thread did not take the action within the "
                                                    "watchdog (is it running a message loop?)");
    }
    // Bounded by kPollInterval, so the idle and deadline checks run again even when no
    // notification arrives.
    state->changed.WaitFor(state->mutex, kPollInterval);
  }
  return DriverResult::Success();
}

std::optional<ControlState> TestDriver::ReadControl(HWND window, std::wstring_view name) {
  // Null when the run fails or the control is not found, since the lambda fills `state` only on a
  // match.
  auto state = std::make_shared<std::optional<ControlState>>();
  const auto ran = RunOnWindowThread(window, [window, state, name = std::wstring(name)] {
    PaintManager* manager = GetWindowPaintManager(window);
    const Control* control = manager != nullptr ? manager->FindControl(name) : nullptr;
    if (control != nullptr) {
      *state = Snapshot(*control, *manager);
    }
  });
  return ran ? *state : std::nullopt;
}

std::vector<ControlState> TestDriver::ReadTree(HWND window) {
  auto states = std::make_shared<std::vector<ControlState>>();
  const auto ran = RunOnWindowThread(window, [window, states] {
    PaintManager* manager = GetWindowPaintManager(window);
    if (manager == nullptr || manager->GetRoot() == nullptr) {
      return;
    }
    // One Snapshot per control in ForEach's order; an empty vector means no manager, no root or a
    // failed run.
    manager->GetRoot()->ForEach([&](Control& control) { states->push_back(Snapshot(control, *manager)); });
  });
  return ran ? *states : std::vector<ControlState>{};
}

DriverResult TestDriver::Type(HWND window, std::wstring_view name, std::wstring_view typed) {
  // Starts as success, DriverResult's default, and changes only when the action records a failure.
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, name = std::wstring(name), text = std::wstring(typed)] {
    RichEdit* field = UsableControl<RichEdit>(window, name, " is not a text field", *outcome);
    if (field == nullptr) {
      return;
    }
    // Focus moves to the field first so that the WM_CHAR messages reach it; each wchar_t is sent
    // as its own message, so a surrogate pair goes as two messages.
    GetWindowPaintManager(window)->SetFocus(field);
    for (wchar_t ch : text) {
      SendMessageW(window, WM_CHAR, static_cast<WPARAM>(ch), 0);
    }
  });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::Click(HWND window, std::wstring_view name) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, name = std::wstring(name)] {
    DriverResult& result = *outcome;
    Control* control = UsableControl<Button>(window, name, " does not respond to clicks", result);
    if (control == nullptr) {
      return;
    }
    PaintManager* manager = GetWindowPaintManager(window);
    // Lays out before reading the control's position, so the centre is computed from where the
    // control will be drawn.
    LayOutIfNeeded(*manager);
    const RECT rect = control->GetPos();
    // For a rect of {10, 20, 110, 60} the centre is (60, 40).
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    RECT client{};
    GetClientRect(window, &client);
    // An empty rect, or a centre outside the client area, means a user could not reach the
    // control.
    if (IsEmpty(rect) || !Contains(client, centre)) {
      result = DriverResult::Failure(Describe(*control) + " has no visible area in its window");
      return;
    }
    // The hit test at the centre must return the control itself; any other control there,
    // including one of its children, counts as covering it.
    const Control* hit = manager->FindControlAt(centre);
    if (hit != control) {
      result = DriverResult::Failure(Describe(*control) + " is covered by " + (hit ? Describe(*hit) : "nothing"));
      return;
    }
    // Press and release go to the same point, each sent and handled before the next.
    SendMessageW(window, WM_LBUTTONDOWN, 0, MakeLParam(centre.x, centre.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MakeLParam(centre.x, centre.y));
  });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::Hover(HWND window, std::wstring_view name) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, name = std::wstring(name)] {
    DriverResult& result = *outcome;
    if (auto refusal = WindowRefusal(window)) {
      result = DriverResult::Failure(*refusal);
      return;
    }
    // With an empty name the pointer moves to this far-off point, outside the client area.
    POINT point{-32000, -32000};
    if (!name.empty()) {
      PaintManager* manager = GetWindowPaintManager(window);
      Control* control = manager != nullptr ? manager->FindControl(name) : nullptr;
      // Only visibility is checked here, so hovering also works on a disabled control.
      if (control == nullptr || !control->IsVisible()) {
        result = DriverResult::Failure("no visible control \"" + Utf8(name) + "\"");
        return;
      }
      LayOutIfNeeded(*manager);
      const RECT rect = control->GetPos();
      point = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    SendMessageW(window, WM_MOUSEMOVE, 0, MakeLParam(point.x, point.y));
  });
  return Finish(ran, *outcome);
}

std::wstring TestDriver::ShownToolTip(HWND window) const {
  HeadlessBackend* headless = Headless();
  return headless != nullptr ? headless->ShownToolTip(window) : std::wstring();
}

DriverResult TestDriver::PressKey(HWND window, WPARAM key) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, key] {
    DriverResult& result = *outcome;
    if (auto refusal = WindowRefusal(window)) {
      result = DriverResult::Failure(*refusal);
      return;
    }
    // Neither message names a control: whatever the window does with a key decides which control
    // handles it.
    SendMessageW(window, WM_KEYDOWN, key, 0);
    SendMessageW(window, WM_KEYUP, key, 0);
  });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::Drag(HWND window, POINT from, int dx, int dy) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, from, dx, dy] {
    DriverResult& result = *outcome;
    if (auto refusal = WindowRefusal(window)) {
      result = DriverResult::Failure(*refusal);
      return;
    }
    if (PaintManager* manager = GetWindowPaintManager(window)) {
      LayOutIfNeeded(*manager);
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    // `from` is measured from the window rect's top-left corner: with rect.left 100 and from.x 5,
    // the hit test asks about x = 105.
    const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MakeLParam(rect.left + from.x, rect.top + from.y));
    if (hit != HTCAPTION) {
      result = DriverResult::Failure("the window cannot be dragged from that point");
      return;
    }
    // The window keeps its size and moves by `dx`, `dy` from its current position.
    MoveWindow(window, rect.left + dx, rect.top + dy, Width(rect), Height(rect), true);
  });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::CompleteNavigation(HWND window, std::wstring_view browser) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran = RunOnWindowThread(window, [window, outcome, browser = std::wstring(browser)] {
    DriverResult& result = *outcome;
    PaintManager* manager = GetWindowPaintManager(window);
    auto* control = manager != nullptr ? manager->FindControl<Browser>(browser) : nullptr;
    if (control == nullptr) {
      result = DriverResult::Failure("no browser control \"" + Utf8(browser) + "\"");
      return;
    }
    // Reports the current URL as fully loaded, as the engine would when a page finishes.
    control->DocumentCompleted(control->GetUrl(), true);
  });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::SubmitPageForm(HWND window, std::wstring_view browser,
                                        std::vector<std::pair<std::wstring, std::wstring>> fields) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran =
      RunOnWindowThread(window, [window, outcome, browser = std::wstring(browser), fields = std::move(fields)] {
        PaintManager* manager = GetWindowPaintManager(window);
        auto* control = manager != nullptr ? manager->FindControl<Browser>(browser) : nullptr;
        if (control == nullptr) {
          *outcome = DriverResult::Failure("no browser control \"" + Utf8(browser) + "\"");
          return;
        }
        // A browser with no peer fails here the same way as an engine that refuses the form.
        if (control->GetPeer() == nullptr || !control->GetPeer()->SubmitForm(fields)) {
          *outcome = DriverResult::Failure("the page's form cannot be submitted");
        }
      });
  return Finish(ran, *outcome);
}

DriverResult TestDriver::RunPageScript(HWND window, std::wstring_view browser, std::wstring_view script) {
  auto outcome = std::make_shared<DriverResult>();
  const auto ran =
      RunOnWindowThread(window, [window, outcome, browser = std::wstring(browser), script = std::wstring(script)] {
        PaintManager* manager = GetWindowPaintManager(window);
        auto* control = manager != nullptr ? manager->FindControl<Browser>(browser) : nullptr;
        if (control == nullptr) {
          *outcome = DriverResult::Failure("no browser control \"" + Utf8(browser) + "\"");
          return;
        }
        if (control->GetPeer() == nullptr || !control->GetPeer()->RunScript(script)) {
          *outcome = DriverResult::Failure("the page runs no script");
        }
      });
  return Finish(ran, *outcome);
}

std::optional<ScriptCallResult> TestDriver::CallScript(HWND window, std::wstring_view browser, std::wstring_view method,
                                                       std::vector<ScriptValue> arguments) {
  auto result = std::make_shared<std::optional<ScriptCallResult>>();
  const auto ran = RunOnWindowThread(window, [window, result, browser = std::wstring(browser),
                                              method = std::wstring(method), arguments = std::move(arguments)] {
    PaintManager* manager = GetWindowPaintManager(window);
    auto* control = manager != nullptr ? manager->FindControl<Browser>(browser) : nullptr;
    if (control != nullptr) {
      *result = control->InvokeExternal(method, arguments);
    }
  });
  // Pumps directly rather than through Finish, since the answer is an optional; null when the run
  // or the pump fails, and also when no such browser exists, because `result` is then never
  // filled.
  if (!ran || !PumpUntilIdle()) {
    return std::nullopt;
  }
  return *result;
}

// An action that ran lets the windows react before the driver answers.
DriverResult TestDriver::Finish(const DriverResult& ran, const DriverResult& outcome) {
  // A failure to run wins; a failure the action recorded is returned without pumping; only a
  // successful action pumps, and the pump's result becomes the answer.
  if (!ran) {
    return ran;
  }
  return outcome ? PumpUntilIdle() : outcome;
}

// Null under any other backend, and the headless-only methods below then do nothing or return
// empty results.
HeadlessBackend* TestDriver::Headless() const { return dynamic_cast<HeadlessBackend*>(&ActiveBackend()); }

void TestDriver::AnswerNextMessageBox(int answer) {
  if (HeadlessBackend* headless = Headless()) {
    headless->QueueMessageBoxAnswer(answer);
  }
}

std::vector<MessageBoxRecord> TestDriver::MessageBoxes() const {
  HeadlessBackend* headless = Headless();
  return headless != nullptr ? headless->MessageBoxes() : std::vector<MessageBoxRecord>{};
}

void TestDriver::ClearMessageBoxes() {
  if (HeadlessBackend* headless = Headless()) {
    headless->ClearMessageBoxes();
  }
}

DriverResult TestDriver::PumpCurrentThread(Clock::time_point deadline) {
  MSG message;
  // Looks without removing first, so WM_QUIT stays queued for the loop it is meant for; the
  // deadline is checked once per message, so a thread that keeps receiving messages still stops.
  while (PeekMessageW(&message, PM_NOREMOVE)) {
    if (message.message == WM_QUIT) {
      return DriverResult::Success();  // left for the loop it is meant for
    }
    if (Clock::now() >= deadline) {
      return DriverResult::Failure("the driver's thread kept receiving messages until the watchdog ran out");
    }
    if (PeekMessageW(&message, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  }
  return DriverResult::Success();
}

DriverResult TestDriver::PumpUntilIdle() {
  const auto deadline = Clock::now() + watchdog_;
  for (;;) {
    if (auto pumped = PumpCurrentThread(deadline); !pumped) {
      return pumped;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Waits for the other window threads with whatever time is left, clamped at zero, then goes
    // round again if they posted new messages back to the driver's thread.
    if (!WaitForWindowThreadsIdle(std::max(left, std::chrono::milliseconds{0}))) {
      return DriverResult::Failure("a window thread did not become idle within the watchdog");
    }
    MSG message;
    if (!PeekMessageW(&message, PM_NOREMOVE) || message.message == WM_QUIT) {
      return DriverResult::Success();
    }
  }
}

DriverResult TestDriver::AdvanceClock(std::chrono::milliseconds step) {
  if (clock_ == nullptr) {
    return DriverResult::Failure("the driver was made without a virtual clock");
  }
  const auto deadline = Clock::now() + watchdog_;
  // The target is fixed once. For example, with the clock at 0, a step of 250 and a timer every
  // 100, the clock moves to 100, 200 and then 250, and the threads are pumped after each move.
  const platform::Millis target = clock_->Now() + step;
  for (;;) {
    if (auto idle = PumpUntilIdle(); !idle) {
      return idle;
    }
    const platform::Millis now = clock_->Now();
    if (now >= target) {
      return DriverResult::Success();
    }
    if (Clock::now() >= deadline) {
      return DriverResult::Failure("timers kept firing until the watchdog ran out");
    }
    const auto due = NextTimerDue();
    // A timer already overdue gives next equal to now, so the clock does not move and the loop
    // only pumps again; a timer due at or after the target is never reached, and the clock goes
    // straight to the target.
    const platform::Millis next = due && *due < target ? std::max(*due, now) : target;
    if (next > now) {
      clock_->Advance(next - now);
    }
  }
}

}  // namespace orrin::kit
