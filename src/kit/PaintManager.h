#pragma once
// The paint manager of one window: its control tree (built from a layout file), the window
// properties the layout sets (initial size, caption band), its fonts and images, the keyboard
// focus, the notifications to the window, and the message handling that turns the window's
// messages into a layout pass, a paint and control events.
//
// Threading: bound to the window's thread by Init; every operation asserts that thread.
//
// Layout and paint: a change that affects the layout (size, padding, visibility, children, the
// window's size) marks the tree; the next WM_PAINT lays it out again, giving every control its
// rectangle, and draws it through the backend. The first paint sends "windowinit" after the
// layout, so a window's handler of it sees its controls placed. UpdateLayout lays out at once.
//
// Lookups: FindControl gives the first control of that name in tree order, or null.
// RequireControl is for controls a window cannot work without: a missing control (or one of
// another type) throws MissingControlError naming the layout and the control. Thrown during a
// window's creation (its InitWindow or creation hook), it makes the creation fail cleanly.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/Control.h"
#include "kit/FontInfo.h"
#include "kit/ImageCache.h"
#include "kit/Notification.h"
#include "kit/SkinReader.h"
#include "kit/ThreadChecker.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class MissingControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PaintManager {
 public:
  PaintManager();
  ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  // Binds this manager to `window` and its thread and attaches it to the window.
  void Init(HWND window);
  [[nodiscard]] HWND GetPaintWindow() const { return window_; }

  // Builds the tree from `layoutFile` at `location` and takes the window properties and fonts it
  // declares. False, with the reason in `error`, when the file cannot be read or parsed.
  [[nodiscard]] bool LoadLayout(const SkinLocation& location, std::wstring_view layoutFile, std::string& error);
  // Replaces the tree; returns the new root.
  Control* AttachRoot(std::unique_ptr<Control> root);
  [[nodiscard]] Control* GetRoot() const { return root_.get(); }
  // The layout file the tree came from (for messages).
  [[nodiscard]] const std::string& GetLayoutName() const { return layoutName_; }
  [[nodiscard]] const SkinLocation& GetSkinLocation() const { return images_.GetLocation(); }

  [[nodiscard]] Control* FindControl(std::wstring_view name) const;
  template <typename T>
  [[nodiscard]] T* FindControl(std::wstring_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  template <typename T = Control>
  [[nodiscard]] T& RequireControl(std::wstring_view name) const;
  // The topmost visible, mouse-enabled control at a point of the client area.
  [[nodiscard]] Control* FindControlAt(POINT point) const;

  // Window properties from the layout.
  [[nodiscard]] SIZE GetInitSize() const { return initSize_; }
  [[nodiscard]] const RECT& GetCaptionRect() const { return caption_; }
  // The band from which the window can be dragged: left, top and bottom are measured from the
  // client area's left and top edges, right from its right edge (0, 0, 0, 9999 is everything).
  void SetCaptionRect(const RECT& rect) { caption_ = rect; }
  // Whether a press at `point` (client coordinates) drags the window: inside the caption band and
  // not on a control that keeps presses to itself (buttons, options, texts, edits).
  [[nodiscard]] bool IsCaptionAt(POINT point) const;
  [[nodiscard]] std::optional<std::wstring> GetWindowAttribute(std::wstring_view name) const;

  // Fonts. Index -1 is the default font: the layout's default one, else a 12-pixel font.
  void AddFont(const FontInfo& font, bool makeDefault = false);
  // Null for an index the layout does not declare.
  [[nodiscard]] const FontInfo* GetFontInfo(int index) const;
  [[nodiscard]] const FontInfo& GetDefaultFont() const;
  // Extent of `text` in font `index` (the default font for an unknown index).
  [[nodiscard]] SIZE MeasureText(std::wstring_view text, int index = -1) const;
  // `pixels` scaled to the display's DPI.
  [[nodiscard]] int ScaleByDpi(int pixels) const;

  // Images: loaded on first use, kept until removed.
  [[nodiscard]] const Image* GetImage(std::wstring_view file);
  [[nodiscard]] const Image* FindCachedImage(std::wstring_view file) const { return images_.Find(file); }
  bool RemoveImage(std::wstring_view file) { return images_.Remove(file); }

  // The control under the pointer (hover); null when none or the pointer is outside.
  [[nodiscard]] Control* GetHot() const { return hot_; }

  // Keyboard focus.
  [[nodiscard]] Control* GetFocus() const { return focus_; }
  void SetFocus(Control* control);
  // To the next (or previous) visible, enabled tab stop in tree order, wrapping around.
  void MoveFocus(bool forward = true);

  // Notifications go to every notifier, in the order added.
  void AddNotifier(INotify* notifier);
  void RemoveNotifier(INotify* notifier);
  void SendNotify(Control* sender, std::wstring_view type, WPARAM wParam = 0, LPARAM lParam = 0);

  void NeedUpdate();
  void Invalidate();
  [[nodiscard]] bool IsUpdateNeeded() const { return updateNeeded_; }
  void UpdateLayout();
  // Whether "windowinit" has been sent.
  [[nodiscard]] bool IsInitialized() const { return initialized_; }

  // Handles what belongs to the paint manager (paint, size, mouse, keyboard, hit test). Returns
  // whether the message was handled, with the answer in `result`.
  bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // A control leaves the tree or stops taking input: focus and pressed state let go of it and of
  // everything inside it.
  void ReleaseControl(Control* control);
  // Keeps a removed control alive until the message being handled is done.
  void DestroyLater(std::unique_ptr<Control> control);

 private:
  [[noreturn]] void ThrowMissing(std::wstring_view name, std::wstring_view wanted, const Control* found) const;
  void Paint();
  void ApplyWindowAttributes();
  void OnButtonDown(POINT point);
  void OnButtonUp(POINT point);
  void OnChar(wchar_t ch);
  void OnMouseMove(POINT point);
  [[nodiscard]] std::vector<Control*> TabStops() const;
  void CheckThread(const char* operation) const { thread_.Check(operation); }

  ThreadChecker thread_;
  HWND window_ = nullptr;
  std::unique_ptr<Control> root_;
  std::string layoutName_;
  std::vector<std::pair<std::wstring, std::wstring>> windowAttributes_;
  SIZE initSize_{};
  RECT caption_{};
  std::vector<FontInfo> fonts_;
  int defaultFont_ = -1;
  ImageCache images_;
  Control* focus_ = nullptr;
  Control* pressed_ = nullptr;
  Control* hot_ = nullptr;  // the control under the pointer
  POINT lastMouse_{};
  std::vector<INotify*> notifiers_;
  bool updateNeeded_ = true;
  bool initialized_ = false;
  int messageDepth_ = 0;
  std::vector<std::unique_ptr<Control>> discarded_;
};

template <typename T>
T& PaintManager::RequireControl(std::wstring_view name) const {
  Control* control = FindControl(name);
  T* typed = dynamic_cast<T*>(control);
  if (typed == nullptr) {
    ThrowMissing(name, T::kClass, control);
  }
  return *typed;
}

}  // namespace orrin::kit
