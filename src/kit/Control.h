#pragma once
// The base of every control in a window's tree: name, text, visibility, enabled state, the
// rectangle the layout pass gives it and what the layout needs to compute it (padding, fixed
// size, float position), its look (colours, background image, font, text style) and its reaction
// to input.
//
// Threading: a control belongs to the thread of the window whose tree holds it. Changes go through
// Invalidate or NeedUpdate, which assert that thread (a control not yet in a tree is free).
//
// Layout attributes: SetAttribute takes the attribute names of the layout files (name, text, pos,
// float, padding, width, height, bkcolor, bkimage, visible, enabled, mouse, keyboard, tooltip,
// userdata; the subclasses add theirs). The layout builder also keeps every attribute as written,
// known or not, in GetLayoutAttributes().

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/WindowTypes.h"

namespace orrin::kit {

class PaintManager;
class PaintContext;

// What SetAttribute made of an attribute.
enum class AttributeResult { Applied, Unknown, Malformed };

struct ControlEvent {
  // MouseEnter and MouseLeave: the pointer came onto the control or left it (hover).
  enum class Type { ButtonDown, ButtonUp, Char, KeyDown, SetFocus, KillFocus, MouseEnter, MouseLeave };
  Type type = Type::ButtonDown;
  POINT point{};  // client coordinates for mouse events
  wchar_t ch = 0;
  WPARAM key = 0;
};

class Control {
 public:
  static constexpr std::wstring_view kClass = L"Control";

  Control() = default;
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  [[nodiscard]] virtual std::wstring_view GetClass() const { return kClass; }

  [[nodiscard]] const std::wstring& GetName() const { return name_; }
  void SetName(std::wstring_view name) { name_ = std::wstring(name); }
  [[nodiscard]] virtual const std::wstring& GetText() const { return text_; }
  virtual void SetText(std::wstring_view text);
  [[nodiscard]] const std::wstring& GetToolTip() const { return toolTip_; }
  void SetToolTip(std::wstring_view text) { toolTip_ = std::wstring(text); }
  [[nodiscard]] const std::wstring& GetUserData() const { return userData_; }
  void SetUserData(std::wstring_view data) { userData_ = std::wstring(data); }
  [[nodiscard]] UINT_PTR GetTag() const { return tag_; }
  void SetTag(UINT_PTR tag) { tag_ = tag; }

  // Tree.
  [[nodiscard]] Control* GetParent() const { return parent_; }
  [[nodiscard]] PaintManager* GetManager() const { return manager_; }
  virtual void SetManager(PaintManager* manager, Control* parent);

  // Visible: this control and every ancestor are shown. The own flag alone is GetOwnVisibility.
  [[nodiscard]] bool IsVisible() const;
  [[nodiscard]] bool GetOwnVisibility() const { return visible_; }
  virtual void SetVisible(bool visible = true);
  [[nodiscard]] bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled = true);
  // Whether mouse input reaches this control (otherwise clicks fall through to what is below).
  [[nodiscard]] bool IsMouseEnabled() const { return mouseEnabled_; }
  void SetMouseEnabled(bool enabled = true) { mouseEnabled_ = enabled; }
  [[nodiscard]] bool IsKeyboardEnabled() const { return keyboardEnabled_; }
  void SetKeyboardEnabled(bool enabled = true) { keyboardEnabled_ = enabled; }

  // Geometry: GetPos is the rectangle of the last layout pass, in client coordinates.
  [[nodiscard]] const RECT& GetPos() const { return pos_; }
  virtual void SetPos(const RECT& rect);
  [[nodiscard]] const RECT& GetPadding() const { return padding_; }
  void SetPadding(const RECT& padding);
  [[nodiscard]] int GetFixedWidth() const { return fixedWidth_; }
  void SetFixedWidth(int width);
  [[nodiscard]] int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedHeight(int height);
  // The position of a floating control relative to its parent's top-left corner.
  [[nodiscard]] POINT GetFixedXY() const { return fixedXY_; }
  void SetFixedXY(POINT point);
  [[nodiscard]] bool IsFloat() const { return float_; }
  void SetFloat(bool isFloat = true);

  // Look. Colours are 0xAARRGGBB; 0 means "not set".
  [[nodiscard]] uint32_t GetBkColor() const { return bkColor_; }
  void SetBkColor(uint32_t color);
  // An image description: a file name, or file='...' with dest, source, corner, mask, fade.
  [[nodiscard]] const std::wstring& GetBkImage() const { return bkImage_; }
  void SetBkImage(std::wstring_view image);

  // Keyboard focus inside the window.
  void SetFocus();
  [[nodiscard]] bool IsFocused() const;
  // Whether Tab stops here and a click gives the focus.
  [[nodiscard]] virtual bool IsTabStop() const { return false; }
  // Whether the control takes the Tab character itself instead of passing the focus on.
  [[nodiscard]] virtual bool WantsTab() const { return false; }
  // Whether a press on this control is its own rather than the start of a window drag.
  [[nodiscard]] virtual bool BlocksCaptionDrag() const { return false; }

  // Layout-file attributes.
  virtual AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value);
  void RecordLayoutAttribute(std::wstring_view name, std::wstring_view value);
  [[nodiscard]] const std::vector<std::pair<std::wstring, std::wstring>>& GetLayoutAttributes() const {
    return layoutAttributes_;
  }

  // Input, delivered by the paint manager.
  virtual void DoEvent(const ControlEvent& event);
  // What a click does. False when the control is hidden or disabled, or does not react to clicks.
  virtual bool Activate();

  // Searches, in tree order. FindAt answers the topmost visible, mouse-enabled control at `point`.
  [[nodiscard]] virtual Control* FindByName(std::wstring_view name);
  [[nodiscard]] virtual Control* FindAt(POINT point);
  // Calls `visit` for this control and every descendant, in tree order.
  virtual void ForEach(const std::function<void(Control&)>& visit);
  // After every layout pass of the window, for every control of the tree (hidden ones included).
  virtual void OnLayoutDone() {}

  virtual void Paint(PaintContext& context);

  // Asks for a repaint; NeedUpdate also asks for a new layout pass.
  void Invalidate();
  void NeedUpdate();

 protected:
  void PaintBackground(PaintContext& context);
  // Applies `value` to `target` when it parses as a boolean.
  static AttributeResult ApplyFlag(std::wstring_view value, const std::function<void(bool)>& target);
  static AttributeResult ApplyColor(std::wstring_view value, const std::function<void(uint32_t)>& target);
  static AttributeResult ApplyInt(std::wstring_view value, const std::function<void(int)>& target);
  static AttributeResult ApplyRect(std::wstring_view value, const std::function<void(const RECT&)>& target);
  virtual void PaintContent(PaintContext&) {}

 private:
  AttributeResult SetFlagAttribute(std::wstring_view name, std::wstring_view value);

  std::wstring name_;
  std::wstring text_;
  std::wstring toolTip_;
  std::wstring userData_;
  UINT_PTR tag_ = 0;
  PaintManager* manager_ = nullptr;
  Control* parent_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  bool keyboardEnabled_ = true;
  RECT pos_{};
  RECT padding_{};
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  POINT fixedXY_{};
  bool float_ = false;
  uint32_t bkColor_ = 0;
  std::wstring bkImage_;
  std::vector<std::pair<std::wstring, std::wstring>> layoutAttributes_;
};

}  // namespace orrin::kit
