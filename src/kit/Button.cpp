/*
 * A Label that picks an image and a text colour from its state (disabled, pushed, hot, focused)
 * and sends a click notification. DoEvent updates pushed_ and hot_ from mouse events and
 * invalidates. A click fires on button-up only if the button was pushed and the pointer is still
 * inside, or on Space or Return. SetAttribute maps layout attributes onto the setters and passes
 * unknown names to Label.
 */
#include "kit/Button.h"

#include "kit/AttributeValues.h"
#include "kit/Notification.h"
#include "kit/PaintContext.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

namespace {

// Repaints only when the image name actually changes.
void Assign(std::wstring& image, std::wstring_view value, Control& control) {
  if (image == value) {
    return;
  }
  image = std::wstring(value);
  control.Invalidate();
}

}  // namespace

// Text defaults to a single line centred both ways.
Button::Button() { SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_CENTER); }

void Button::SetNormalImage(std::wstring_view image) { Assign(normalImage_, image, *this); }
void Button::SetHotImage(std::wstring_view image) { Assign(hotImage_, image, *this); }
void Button::SetPushedImage(std::wstring_view image) { Assign(pushedImage_, image, *this); }
void Button::SetFocusedImage(std::wstring_view image) { Assign(focusedImage_, image, *this); }
void Button::SetDisabledImage(std::wstring_view image) { Assign(disabledImage_, image, *this); }

void Button::SetHotTextColor(uint32_t color) {
  hotTextColor_ = color;
  Invalidate();
}

void Button::SetPushedTextColor(uint32_t color) {
  pushedTextColor_ = color;
  Invalidate();
}

void Button::SetFocusedTextColor(uint32_t color) {
  focusedTextColor_ = color;
  Invalidate();
}

// The order is disabled, pushed, hot (enabled only), focused, then normal, and a state with no
// image falls through. An enabled, hot and focused button with no hot image shows its focused
// image.
const std::wstring& Button::CurrentStateImage() const {
  if (!IsEnabled() && !disabledImage_.empty()) {
    return disabledImage_;
  }
  if (pushed_ && !pushedImage_.empty()) {
    return pushedImage_;
  }
  if (hot_ && IsEnabled() && !hotImage_.empty()) {
    return hotImage_;
  }
  if (IsFocused() && !focusedImage_.empty()) {
    return focusedImage_;
  }
  return normalImage_;
}

bool Button::Activate() {
  // Refused, with false, when the button is hidden, disabled or not in a window.
  if (!IsVisible() || !IsEnabled() || GetManager() == nullptr) {
    return false;
  }
  GetManager()->SendNotify(this, kNotifyClick);
  return true;
}

// Nothing of this control is touched after Activate: the click may change the tree.
void Button::DoEvent(const ControlEvent& event) {
  switch (event.type) {
    case ControlEvent::Type::ButtonDown:
      pushed_ = true;
      Invalidate();
      return;
    case ControlEvent::Type::ButtonUp: {
      // pushed_ is cleared and the repaint asked for before Activate, since nothing of the control
      // may be touched after it.
      const bool wasPushed = pushed_;
      pushed_ = false;
      Invalidate();
      // Releasing outside the control's bounds cancels the click.
      if (wasPushed && Contains(GetPos(), event.point)) {
        Activate();
      }
      return;
    }
    case ControlEvent::Type::MouseEnter:
    case ControlEvent::Type::MouseLeave:
      // The same case sets hot_ on entry and clears it on leaving.
      hot_ = event.type == ControlEvent::Type::MouseEnter;
      Invalidate();
      return;
    case ControlEvent::Type::KeyDown:
      // Does not depend on pushed_; Activate itself rejects a hidden or disabled button.
      if (event.key == VK_SPACE || event.key == VK_RETURN) {
        Activate();
      }
      return;
    default:
      return;
  }
}

AttributeResult Button::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"normalimage") {
    SetNormalImage(value);
  } else if (name == L"hotimage") {
    SetHotImage(value);
  } else if (name == L"pushedimage") {
    SetPushedImage(value);
  } else if (name == L"focusedimage") {
    SetFocusedImage(value);
  } else if (name == L"disabledimage") {
    SetDisabledImage(value);
  } else if (name == L"hottextcolor") {
    // The colour attributes return ApplyColor's own result rather than Applied.
    return ApplyColor(value, [this](uint32_t color) { SetHotTextColor(color); });
  } else if (name == L"pushedtextcolor") {
    return ApplyColor(value, [this](uint32_t color) { SetPushedTextColor(color); });
  } else if (name == L"focusedtextcolor") {
    return ApplyColor(value, [this](uint32_t color) { SetFocusedTextColor(color); });
  } else {
    return Label::SetAttribute(name, value);
  }
  // Image attributes always count as applied, an empty value included.
  return AttributeResult::Applied;
}

uint32_t Button::CurrentTextColor() const {
  // A colour of 0 counts as unset and falls through. The order is pushed, hot, then focused, and
  // only while enabled; otherwise Label's colour is used.
  if (IsEnabled() && pushed_ && pushedTextColor_ != 0) {
    return pushedTextColor_;
  }
  if (IsEnabled() && hot_ && hotTextColor_ != 0) {
    return hotTextColor_;
  }
  if (IsEnabled() && IsFocused() && focusedTextColor_ != 0) {
    return focusedTextColor_;
  }
  return Label::CurrentTextColor();
}

void Button::PaintContent(PaintContext& context) {
  const std::wstring& image = CurrentStateImage();
  if (!image.empty()) {
    // The image fills the control's whole position, and Label's text is painted over it.
    context.DrawImage(image, GetPos());
  }
  Label::PaintContent(context);
}

}  // namespace orrin::kit
