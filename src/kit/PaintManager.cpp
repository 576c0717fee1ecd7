/*
 * Drives one window's control tree. Init ties the manager to a window and a thread, and LoadLayout
 * or AttachRoot supplies the tree. MessageHandler turns window messages into painting, layout,
 * mouse and keyboard events for controls. The focus_, hot_ and pressed_ pointers track controls
 * across messages and are cleared when their subtree is released. Controls notify registered
 * INotify objects through SendNotify. A replaced tree is kept in discarded_ until the outermost
 * message handler returns, because code from that tree may still be running.
 */
#include "kit/PaintManager.h"

#include <algorithm>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/Clock.h"
#include "kit/AttributeValues.h"
#include "kit/Backend.h"
#include "kit/Container.h"
#include "kit/IPainter.h"
#include "kit/LayoutBuilder.h"
#include "kit/PaintContext.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

namespace {

// The font used when no default font id is set or the id is not among fonts_.
const FontInfo kKitDefaultFont{-1, L"", 12, false, false, false};

// Whether `control` is `ancestor` or lies inside it.
bool IsInside(const Control* control, const Control* ancestor) {
  // Climbs parents, so any control in the subtree counts, not only the control itself.
  for (; control != nullptr; control = control->GetParent()) {
    if (control == ancestor) {
      return true;
    }
  }
  return false;
}

// The low word of lParam gives x and the high word gives y.
POINT PointOf(LPARAM lParam) { return POINT{LoWord(lParam), HiWord(lParam)}; }

}  // namespace

PaintManager::PaintManager() = default;

// The window is detached only if it still points to this manager and not to a newer one.
PaintManager::~PaintManager() {
  if (window_ != nullptr && GetWindowPaintManager(window_) == this) {
    AttachPaintManager(window_, nullptr);
  }
}

// Must come first: the thread is bound here, and the CheckThread calls elsewhere compare against
// it.
void PaintManager::Init(HWND window) {
  thread_.Bind();
  window_ = window;
  AttachPaintManager(window, this);
}

// Reads the layout XML from the skin location and builds a control tree. On success it replaces
// the window attributes, fonts, default font and root.
bool PaintManager::LoadLayout(const SkinLocation& location, std::wstring_view layoutFile, std::string& error) {
  CheckThread("PaintManager::LoadLayout");
  layoutName_ = base::WideToUtf8(layoutFile);
  images_.SetLocation(location);
  std::string readError;
  const auto xml = ReadSkinFile(location, layoutName_, &readError);
  // On a read failure, the error names the layout, the location and the reader's reason.
  if (!xml) {
    error = "layout \"" + layoutName_ + "\" not found in " + DescribeSkinLocation(location) + " (" + readError + ")";
    return false;
  }
  // If building fails, the earlier attributes, fonts and root stay.
  auto layout = LayoutBuilder::Build(*xml, layoutName_, error);
  if (!layout) {
    return false;
  }
  windowAttributes_ = std::move(layout->windowAttributes);
  fonts_ = std::move(layout->fonts);
  defaultFont_ = layout->defaultFont;
  ApplyWindowAttributes();
  // A layout without a root gets an empty Container, so a successful load always leaves a root.
  AttachRoot(layout->root ? std::move(layout->root) : std::make_unique<Container>());
  return true;
}

void PaintManager::ApplyWindowAttributes() {
  for (const auto& [name, value] : windowAttributes_) {
    if (name == L"size") {
      initSize_ = ParseSize(value).value_or(initSize_);
    } else if (name == L"caption") {
      caption_ = ParseRect(value).value_or(caption_);
    }
  }
}

// Swaps the whole tree and returns the new root. NeedUpdate then lays it out on the next paint.
Control* PaintManager::AttachRoot(std::unique_ptr<Control> root) {
  CheckThread("PaintManager::AttachRoot");
  // Focus, hot and pressed pointers into the old tree are cleared before it is moved away, so none
  // of them is left pointing into it.
  if (root_) {
    ReleaseControl(root_.get());
    DestroyLater(std::move(root_));
  }
  root_ = std::move(root);
  if (root_) {
    // The root has no parent. SetManager hands the manager to the tree.
    root_->SetManager(this, nullptr);
  }
  NeedUpdate();
  return root_.get();
}

Control* PaintManager::FindControl(std::wstring_view name) const {
  CheckThread("PaintManager::FindControl");
  // An empty name never finds a control.
  if (!root_ || name.empty()) {
    return nullptr;
  }
  return root_->FindByName(name);
}

// Always throws. The message says either that the name is missing or that it names a control of
// another class.
void PaintManager::ThrowMissing(std::wstring_view name, std::wstring_view wanted, const Control* found) const {
  const std::string control = base::WideToUtf8(name);
  std::string message = "layout \"" + layoutName_ + "\" has no control named \"" + control + "\"";
  if (found != nullptr) {
    message = "layout \"" + layoutName_ + "\": control \"" + control + "\" is a " +
              base::WideToUtf8(found->GetClass()) + ", not a " + base::WideToUtf8(wanted);
  }
  SDK_LOG_ERROR("%s", message.c_str());
  throw MissingControlError(message);
}

Control* PaintManager::FindControlAt(POINT point) const {
  CheckThread("PaintManager::FindControlAt");
  return root_ ? root_->FindAt(point) : nullptr;
}

bool PaintManager::IsCaptionAt(POINT point) const {
  RECT client{};
  GetClientRect(window_, &client);
  // caption_.right is a margin from the client's right edge. Example: caption 0,0,40,30 with a
  // client width of 400 makes the band x 0..359, y 0..29.
  const bool inBand = point.x >= caption_.left && point.x < client.right - caption_.right && point.y >= caption_.top &&
                      point.y < caption_.bottom;
  if (!inBand) {
    return false;
  }
  const Control* hit = FindControlAt(point);
  // Inside the band, the caption still yields to a control that blocks dragging.
  return hit == nullptr || !hit->BlocksCaptionDrag();
}

std::optional<std::wstring> PaintManager::GetWindowAttribute(std::wstring_view name) const {
  for (const auto& [key, value] : windowAttributes_) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

void PaintManager::AddFont(const FontInfo& font, bool makeDefault) {
  // Fonts are keyed by id. Adding an existing id replaces that entry.
  auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const FontInfo& f) { return f.id == font.id; });
  if (it != fonts_.end()) {
    *it = font;
  } else {
    fonts_.push_back(font);
  }
  if (makeDefault) {
    defaultFont_ = font.id;
  }
}

// -1 means the default font; an unknown id gives null.
const FontInfo* PaintManager::GetFontInfo(int index) const {
  if (index == -1) {
    return &GetDefaultFont();
  }
  auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const FontInfo& f) { return f.id == index; });
  return it != fonts_.end() ? &*it : nullptr;
}

// Uses the chosen default id if it is among fonts_, otherwise the kit's built-in font.
const FontInfo& PaintManager::GetDefaultFont() const {
  if (defaultFont_ != -1) {
    auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const FontInfo& f) { return f.id == defaultFont_; });
    if (it != fonts_.end()) {
      return *it;
    }
  }
  return kKitDefaultFont;
}

SIZE PaintManager::MeasureText(std::wstring_view text, int index) const {
  const FontInfo* font = GetFontInfo(index);
  return ActiveBackend().MeasureText(text, font != nullptr ? *font : GetDefaultFont());
}

// Scales from 96 dpi with integer division. At 144 dpi, 10 becomes 15; at 120 dpi, 5 becomes 6,
// truncated from 6.25.
int PaintManager::ScaleByDpi(int pixels) const { return pixels * ActiveBackend().Dpi() / 96; }

const Image* PaintManager::GetImage(std::wstring_view file) {
  CheckThread("PaintManager::GetImage");
  return images_.Get(file);
}

// Moves focus, delivering KillFocus and "killfocus" to the old control before SetFocus and
// "setfocus" to the new one. Null clears focus.
void PaintManager::SetFocus(Control* control) {
  CheckThread("PaintManager::SetFocus");
  if (control == focus_) {
    return;
  }
  // A hidden or disabled control is refused and the focus stays where it was.
  if (control != nullptr && (!control->IsVisible() || !control->IsEnabled())) {
    return;
  }
  Control* previous = focus_;
  focus_ = control;
  if (previous != nullptr) {
    previous->DoEvent(ControlEvent{ControlEvent::Type::KillFocus});
    SendNotify(previous, kNotifyKillFocus);
  }
  // A "killfocus" handler may have moved focus again. The new control is only told if it still
  // holds focus.
  if (focus_ != nullptr && focus_ == control) {
    control->DoEvent(ControlEvent{ControlEvent::Type::SetFocus});
    SendNotify(control, kNotifySetFocus);
  }
  Invalidate();
}

// Tab stops in ForEach order. Only tab stops that are keyboard-enabled, visible and enabled
// qualify.
std::vector<Control*> PaintManager::TabStops() const {
  std::vector<Control*> stops;
  if (root_) {
    root_->ForEach([&](Control& control) {
      if (control.IsTabStop() && control.IsKeyboardEnabled() && control.IsVisible() && control.IsEnabled()) {
        stops.push_back(&control);
      }
    });
  }
  return stops;
}

void PaintManager::MoveFocus(bool forward) {
  CheckThread("PaintManager::MoveFocus");
  const auto stops = TabStops();
  if (stops.empty()) {
    return;
  }
  const auto at = std::find(stops.begin(), stops.end(), focus_);
  const auto count = static_cast<ptrdiff_t>(stops.size());
  // Without a current stop, forward starts at the first and backward at the last.
  ptrdiff_t index = forward ? 0 : count - 1;
  if (at != stops.end()) {
    // Wraps around: with 3 stops, forward from index 2 gives 0, and backward from 0 gives (0 + 2)
    // % 3 = 2.
    index = ((at - stops.begin()) + (forward ? 1 : count - 1)) % count;
  }
  SetFocus(stops[static_cast<size_t>(index)]);
}

// Registering a notifier twice has no effect.
void PaintManager::AddNotifier(INotify* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
    notifiers_.push_back(notifier);
  }
}

void PaintManager::RemoveNotifier(INotify* notifier) { std::erase(notifiers_, notifier); }

// Builds one Notification, stamped with the active clock and the last mouse point, and hands it to
// each notifier in turn.
void PaintManager::SendNotify(Control* sender, std::wstring_view type, WPARAM wParam, LPARAM lParam) {
  CheckThread("PaintManager::SendNotify");
  Notification notification{std::wstring(type), sender, wParam, lParam, platform::ActiveClock().Now().count(),
                            lastMouse_};
  // The loop re-reads the size on each pass, so a handler that adds or removes notifiers does not
  // leave the walk on a stale iterator.
  for (size_t i = 0; i < notifiers_.size(); ++i) {
    notifiers_[i]->Notify(notification);
  }
}

// Only marks the layout dirty. The next paint rebuilds it.
void PaintManager::NeedUpdate() {
  CheckThread("Control change");
  updateNeeded_ = true;
  Invalidate();
}

void PaintManager::Invalidate() {
  CheckThread("Control change");
  if (window_ != nullptr) {
    InvalidateRect(window_, nullptr, false);
  }
}

// The root is given the whole client rectangle. Each control then gets OnLayoutDone after all
// positions are set.
void PaintManager::UpdateLayout() {
  CheckThread("PaintManager::UpdateLayout");
  updateNeeded_ = false;
  if (!root_) {
    return;
  }
  RECT client{};
  GetClientRect(window_, &client);
  root_->SetPos(client);
  root_->ForEach([](Control& control) { control.OnLayoutDone(); });
}

void PaintManager::Paint() {
  // Hidden or minimised windows are neither laid out nor painted.
  if (!IsWindowVisible(window_) || IsIconic(window_)) {
    return;
  }
  if (updateNeeded_) {
    UpdateLayout();
  }
  // "windowinit" goes out once, after the first layout, before anything is drawn.
  if (!initialized_) {
    initialized_ = true;
    SendNotify(root_.get(), kNotifyWindowInit);
    // A handler may destroy the window, or change controls so that another layout is needed,
    // before the first paint.
    if (!IsWindow(window_)) {
      return;
    }
    if (updateNeeded_) {
      UpdateLayout();
    }
  }
  if (!root_) {
    return;
  }
  // The painter lives until the end of this function, so the whole tree paints within one
  // begin/end pair.
  const auto painter = ActiveBackend().BeginPaint(window_);
  PaintContext context(*painter, *this);
  root_->Paint(context);
}

// Counts nested calls in messageDepth_ so that discarded trees outlive every handler still on the
// stack. Returns whether the message was consumed, with `result` as the answer.
bool PaintManager::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  CheckThread("PaintManager::MessageHandler");
  ++messageDepth_;
  bool handled = true;
  result = 0;
  switch (message) {
    case WM_PAINT:
      Paint();
      break;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        NeedUpdate();
      }
      // Reported as unhandled so the default handling still sees the resize.
      handled = false;
      break;
    case WM_LBUTTONDOWN:
      OnButtonDown(PointOf(lParam));
      break;
    case WM_LBUTTONUP:
      OnButtonUp(PointOf(lParam));
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(PointOf(lParam));
      // Also passed on, after hot tracking.
      handled = false;
      break;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      break;
    case WM_KEYDOWN:
      // Without focus, key presses are left to default handling.
      handled = focus_ != nullptr;
      if (handled) {
        focus_->DoEvent(ControlEvent{ControlEvent::Type::KeyDown, {}, 0, wParam});
      }
      break;
    case WM_NCHITTEST: {
      RECT window{};
      GetWindowRect(window_, &window);
      const POINT screen = PointOf(lParam);
      // The screen point becomes window-relative. Answering HTCAPTION lets the window be dragged
      // from the caption band.
      handled = IsCaptionAt(POINT{screen.x - window.left, screen.y - window.top});
      result = handled ? HTCAPTION : 0;
      break;
    }
    default:
      handled = false;
      break;
  }
  // Only the outermost handler frees the replaced trees.
  if (--messageDepth_ == 0) {
    discarded_.clear();
  }
  return handled;
}

void PaintManager::OnButtonDown(POINT point) {
  lastMouse_ = point;
  // The point is recorded first. A disabled window takes no clicks, no caption drag and no focus
  // change.
  if (!IsWindowEnabled(window_)) {
    return;
  }
  // A caption click starts the drag and then still goes through the hit test below.
  if (IsCaptionAt(point)) {
    // The window follows the pointer until the button goes up; the backend moves it and tells the
    // window where it ended.
    RECT window{};
    GetWindowRect(window_, &window);
    ActiveBackend().BeginMoveDrag(window_, POINT{window.left + point.x, window.top + point.y});
  }
  // Disabled controls do not become pressed.
  Control* hit = FindControlAt(point);
  if (hit == nullptr || !hit->IsEnabled()) {
    return;
  }
  pressed_ = hit;
  // Clicking a keyboard tab stop moves focus to it.
  if (hit->IsTabStop() && hit->IsKeyboardEnabled()) {
    SetFocus(hit);
  }
  // Focus handlers may have replaced the tree, which releases pressed_. It is therefore checked
  // again.
  if (pressed_ != nullptr) {
    pressed_->DoEvent(ControlEvent{ControlEvent::Type::ButtonDown, point});
  }
}

// Button up goes to the control that took the button down, wherever the pointer is now.
void PaintManager::OnButtonUp(POINT point) {
  lastMouse_ = point;
  Control* target = pressed_;
  // pressed_ is cleared before delivery, so a handler sees no pressed control.
  pressed_ = nullptr;
  if (target != nullptr) {
    target->DoEvent(ControlEvent{ControlEvent::Type::ButtonUp, point});
  }
}

// Tracks the control under the pointer. The one left gets MouseLeave before the new one gets
// MouseEnter.
void PaintManager::OnMouseMove(POINT point) {
  lastMouse_ = point;
  // In a disabled window, nothing is hot.
  Control* hit = IsWindowEnabled(window_) ? FindControlAt(point) : nullptr;
  if (hit != nullptr && !hit->IsEnabled()) {
    hit = nullptr;
  }
  // Unchanged hot control: no events and no tooltip update.
  if (hit == hot_) {
    return;
  }
  Control* left = hot_;
  hot_ = hit;
  if (left != nullptr) {
    left->DoEvent(ControlEvent{ControlEvent::Type::MouseLeave, point});
  }
  if (hot_ != nullptr) {
    hot_->DoEvent(ControlEvent{ControlEvent::Type::MouseEnter, point});
  }
  // An empty text is passed when no control is hot.
  ActiveBackend().ShowToolTip(window_, hot_ != nullptr ? std::wstring_view(hot_->GetToolTip()) : std::wstring_view());
}

// Routes a typed character to the focused control, except for Tab.
void PaintManager::OnChar(wchar_t ch) {
  // Tab moves focus forward unless the focused control wants tabs itself.
  if (ch == L'\t' && (focus_ == nullptr || !focus_->WantsTab())) {
    MoveFocus(true);
    return;
  }
  if (focus_ != nullptr) {
    focus_->DoEvent(ControlEvent{ControlEvent::Type::Char, {}, ch});
  }
}

// Clears every tracked pointer that lies in `control`'s subtree.
void PaintManager::ReleaseControl(Control* control) {
  if (IsInside(focus_, control)) {
    focus_ = nullptr;
  }
  if (IsInside(pressed_, control)) {
    pressed_ = nullptr;
  }
  if (IsInside(hot_, control)) {
    hot_ = nullptr;
  }
}

// Takes ownership of a removed tree. Outside any message it is freed when this call returns.
void PaintManager::DestroyLater(std::unique_ptr<Control> control) {
  if (messageDepth_ == 0) {
    return;  // no message in progress: `control` goes now
  }
  // Inside a message it is kept until MessageHandler's outermost call returns.
  discarded_.push_back(std::move(control));
}

}  // namespace orrin::kit
