/*
 * Implements the state every control shares and the calls that turn its changes into work for the
 * paint manager. Changes that alter size or placement call NeedUpdate, changes of look call
 * Invalidate, and both do nothing until a manager is set. SetAttribute maps layout-file names onto
 * the setters, parses values through the shared parsers and reports Applied, Unknown or Malformed;
 * the Apply helpers give subclasses the same parse-then-set pattern. The base search, hit-test and
 * paint methods handle one control, and Container overrides them to cover its children.
 */
#include "kit/Control.h"

#include <algorithm>

#include "kit/AttributeValues.h"
#include "kit/PaintContext.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

void Control::SetText(std::wstring_view text) {
  // An unchanged text asks for no repaint.
  if (text_ == text) {
    return;
  }
  text_ = std::wstring(text);
  Invalidate();
}

void Control::SetManager(PaintManager* manager, Control* parent) {
  manager_ = manager;
  parent_ = parent;
}

bool Control::IsVisible() const {
  // The loop walks up through parent_ to the root; any hidden ancestor makes this control not
  // visible.
  for (const Control* control = this; control != nullptr; control = control->parent_) {
    if (!control->visible_) {
      return false;
    }
  }
  return true;
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) {
    return;
  }
  visible_ = visible;
  // A hidden control is released from the paint manager. Visibility also changes the layout, since
  // hidden children take no space, so this calls NeedUpdate rather than Invalidate.
  if (!visible && manager_ != nullptr) {
    manager_->ReleaseControl(this);
  }
  NeedUpdate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) {
    return;
  }
  enabled_ = enabled;
  // Disabling releases the control too, but the layout stays the same, so only a repaint is asked
  // for.
  if (!enabled && manager_ != nullptr) {
    manager_->ReleaseControl(this);
  }
  Invalidate();
}

// This only stores the rectangle; it asks for neither a repaint nor a layout pass.
void Control::SetPos(const RECT& rect) { pos_ = rect; }

void Control::SetPadding(const RECT& padding) {
  padding_ = padding;
  NeedUpdate();
}

void Control::SetFixedWidth(int width) {
  // A negative size becomes 0, which the container layout treats as no fixed size.
  fixedWidth_ = std::max(width, 0);
  NeedUpdate();
}

void Control::SetFixedHeight(int height) {
  fixedHeight_ = std::max(height, 0);
  NeedUpdate();
}

void Control::SetFixedXY(POINT point) {
  fixedXY_ = point;
  NeedUpdate();
}

void Control::SetFloat(bool isFloat) {
  float_ = isFloat;
  NeedUpdate();
}

void Control::SetBkColor(uint32_t color) {
  bkColor_ = color;
  Invalidate();
}

void Control::SetBkImage(std::wstring_view image) {
  if (bkImage_ == image) {
    return;
  }
  bkImage_ = std::wstring(image);
  Invalidate();
}

void Control::SetFocus() {
  if (manager_ != nullptr) {
    manager_->SetFocus(this);
  }
}

bool Control::IsFocused() const { return manager_ != nullptr && manager_->GetFocus() == this; }

AttributeResult Control::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"name") {
    SetName(value);
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"tooltip") {
    SetToolTip(value);
  } else if (name == L"userdata") {
    SetUserData(value);
  } else if (name == L"bkimage") {
    SetBkImage(value);
  } else if (name == L"pos") {
    // pos sets three things at once: the top-left corner becomes the float position, and the
    // rectangle's width and height become the fixed size.
    const auto rect = ParseRect(value);
    if (!rect) {
      return AttributeResult::Malformed;
    }
    SetFixedXY(POINT{rect->left, rect->top});
    SetFixedWidth(Width(*rect));
    SetFixedHeight(Height(*rect));
  } else if (name == L"padding") {
    const auto rect = ParseRect(value);
    if (!rect) {
      return AttributeResult::Malformed;
    }
    SetPadding(*rect);
  } else if (name == L"width" || name == L"height") {
    const auto size = ParseInt(value);
    if (!size) {
      return AttributeResult::Malformed;
    }
    // Both names share one parse; the name picks the setter.
    name == L"width" ? SetFixedWidth(*size) : SetFixedHeight(*size);
  } else if (name == L"bkcolor") {
    const auto color = ParseColor(value);
    if (!color) {
      return AttributeResult::Malformed;
    }
    SetBkColor(*color);
  } else {
    // Any other name is tried as a boolean flag, and that path returns Unknown for names no setter
    // handles.
    return SetFlagAttribute(name, value);
  }
  return AttributeResult::Applied;
}

AttributeResult Control::SetFlagAttribute(std::wstring_view name, std::wstring_view value) {
  // The name is matched before the value is parsed, so an unknown name with a bad value gives
  // Unknown, not Malformed.
  void (Control::*setter)(bool) = nullptr;
  if (name == L"float") {
    setter = &Control::SetFloat;
  } else if (name == L"visible") {
    setter = &Control::SetVisible;
  } else if (name == L"enabled") {
    setter = &Control::SetEnabled;
  } else if (name == L"mouse") {
    setter = &Control::SetMouseEnabled;
  } else if (name == L"keyboard") {
    setter = &Control::SetKeyboardEnabled;
  } else {
    return AttributeResult::Unknown;
  }
  const auto flag = ParseBool(value);
  if (!flag) {
    return AttributeResult::Malformed;
  }
  (this->*setter)(*flag);
  return AttributeResult::Applied;
}

// Each Apply helper calls the target only when the value parses, so a malformed attribute changes
// nothing.
AttributeResult Control::ApplyFlag(std::wstring_view value, const std::function<void(bool)>& target) {
  const auto flag = ParseBool(value);
  if (!flag) {
    return AttributeResult::Malformed;
  }
  target(*flag);
  return AttributeResult::Applied;
}

AttributeResult Control::ApplyColor(std::wstring_view value, const std::function<void(uint32_t)>& target) {
  const auto color = ParseColor(value);
  if (!color) {
    return AttributeResult::Malformed;
  }
  target(*color);
  return AttributeResult::Applied;
}

AttributeResult Control::ApplyInt(std::wstring_view value, const std::function<void(int)>& target) {
  const auto number = ParseInt(value);
  if (!number) {
    return AttributeResult::Malformed;
  }
  target(*number);
  return AttributeResult::Applied;
}

AttributeResult Control::ApplyRect(std::wstring_view value, const std::function<void(const RECT&)>& target) {
  const auto rect = ParseRect(value);
  if (!rect) {
    return AttributeResult::Malformed;
  }
  target(*rect);
  return AttributeResult::Applied;
}

void Control::RecordLayoutAttribute(std::wstring_view name, std::wstring_view value) {
  // This appends without looking for the name, so a repeated attribute is kept once for each time
  // it appears, in order.
  layoutAttributes_.emplace_back(std::wstring(name), std::wstring(value));
}

void Control::DoEvent(const ControlEvent&) {}

bool Control::Activate() { return false; }

Control* Control::FindByName(std::wstring_view name) { return name_ == name ? this : nullptr; }

Control* Control::FindAt(POINT point) {
  // Only the control's own visible flag is checked; Container::FindAt stops at a hidden container
  // before it reaches the container's children.
  if (!visible_ || !mouseEnabled_ || !Contains(pos_, point)) {
    return nullptr;
  }
  return this;
}

void Control::ForEach(const std::function<void(Control&)>& visit) { visit(*this); }

void Control::Paint(PaintContext& context) {
  if (!visible_) {
    return;
  }
  PaintBackground(context);
  PaintContent(context);
}

void Control::PaintBackground(PaintContext& context) {
  // A colour of 0 means none, so nothing is filled. The image is drawn after the fill, on top of
  // it.
  if (bkColor_ != 0) {
    context.FillRect(pos_, bkColor_);
  }
  if (!bkImage_.empty()) {
    context.DrawImage(bkImage_, pos_);
  }
}

void Control::Invalidate() {
  if (manager_ != nullptr) {
    manager_->Invalidate();
  }
}

void Control::NeedUpdate() {
  if (manager_ != nullptr) {
    manager_->NeedUpdate();
  }
}

}  // namespace orrin::kit
