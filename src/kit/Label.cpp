/*
 * Implements the text label. Each setter stores its value and invalidates, so the next paint uses
 * it. SetAttribute maps layout attribute names onto those setters and passes unknown names on to
 * Control. PaintContent draws the display text inside the padded rectangle in the current colour.
 */
#include "kit/Label.h"

#include "kit/AttributeValues.h"
#include "kit/PaintContext.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

namespace {

// These masks cover the bits that choose horizontal or vertical alignment; clearing a mask before
// or-ing in the new value replaces the old alignment and keeps every other flag.
constexpr UINT kHorizontalMask = DT_CENTER | DT_RIGHT;
constexpr UINT kVerticalMask = DT_VCENTER | DT_BOTTOM;

}  // namespace

void Label::SetFont(int index) {
  font_ = index;
  Invalidate();
}

void Label::SetTextColor(uint32_t color) {
  textColor_ = color;
  Invalidate();
}

void Label::SetDisabledTextColor(uint32_t color) {
  disabledTextColor_ = color;
  Invalidate();
}

void Label::SetTextStyle(UINT style) {
  textStyle_ = style;
  Invalidate();
}

void Label::SetTextPadding(const RECT& padding) {
  textPadding_ = padding;
  Invalidate();
}

AttributeResult Label::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"font") {
    return ApplyInt(value, [this](int index) { SetFont(index); });
  }
  if (name == L"textcolor") {
    return ApplyColor(value, [this](uint32_t color) { SetTextColor(color); });
  }
  if (name == L"disabledtextcolor") {
    return ApplyColor(value, [this](uint32_t color) { SetDisabledTextColor(color); });
  }
  if (name == L"textpadding") {
    return ApplyRect(value, [this](const RECT& rect) { SetTextPadding(rect); });
  }
  if (name == L"align") {
    if (value != L"left" && value != L"center" && value != L"right") {
      // Any other word is rejected, and the style stays untouched.
      return AttributeResult::Malformed;
    }
    const UINT horizontal = value == L"center" ? DT_CENTER : value == L"right" ? DT_RIGHT : DT_LEFT;
    SetTextStyle((textStyle_ & ~kHorizontalMask) | horizontal);
    return AttributeResult::Applied;
  }
  if (name == L"valign") {
    if (value != L"top" && value != L"vcenter" && value != L"bottom") {
      return AttributeResult::Malformed;
    }
    const UINT vertical = value == L"vcenter" ? DT_VCENTER : value == L"bottom" ? DT_BOTTOM : DT_TOP;
    SetTextStyle((textStyle_ & ~kVerticalMask) | vertical);
    return AttributeResult::Applied;
  }
  if (name == L"endellipsis") {
    // Turns the ellipsis flag on or off and leaves every other style bit as it was.
    return ApplyFlag(value, [this](bool on) {
      SetTextStyle(on ? (textStyle_ | DT_END_ELLIPSIS) : (textStyle_ & ~DT_END_ELLIPSIS));
    });
  }
  if (name == L"wordbreak") {
    return ApplyFlag(value, [this](bool on) {
      // Word break and single line exclude each other: turning word break on clears DT_SINGLELINE,
      // and turning it off sets it again.
      SetTextStyle(on ? ((textStyle_ | DT_WORDBREAK) & ~DT_SINGLELINE)
                      : ((textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE));
    });
  }
  return Control::SetAttribute(name, value);
}

uint32_t Label::CurrentTextColor() const {
  // A disabled label with no disabled colour set (0) falls back to textColor_.
  if (!IsEnabled() && disabledTextColor_ != 0) {
    return disabledTextColor_;
  }
  return textColor_;
}

RECT Label::TextRect() const {
  // Padding shrinks the control's rectangle from each side: pos 10,10,110,40 with padding 4,2,4,2
  // gives 14,12,106,38.
  const RECT& pos = GetPos();
  return RECT{pos.left + textPadding_.left, pos.top + textPadding_.top, pos.right - textPadding_.right,
              pos.bottom - textPadding_.bottom};
}

void Label::DrawTextLine(PaintContext& context, std::wstring_view text, uint32_t color) const {
  // Empty text draws nothing, so the painter is not called.
  if (!text.empty()) {
    context.DrawText(TextRect(), text, font_, color, textStyle_);
  }
}

void Label::PaintContent(PaintContext& context) { DrawTextLine(context, GetDisplayText(), CurrentTextColor()); }

}  // namespace orrin::kit
