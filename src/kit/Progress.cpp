/*
 * Implements the progress bar. Each setter stores its value and invalidates the control, and the
 * bounds setters clamp the current value again. FilledRect scales the control's rectangle by the
 * value's share of the range. PaintContent draws the fore image into that part and then the
 * label's text over it.
 */
#include "kit/Progress.h"

#include <algorithm>

#include "kit/AttributeValues.h"
#include "kit/PaintContext.h"

namespace orrin::kit {

Progress::Progress() { SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_CENTER); }

void Progress::SetMinValue(int value) {
  min_ = value;
  // Clamps the current value to the new bounds: a value of 80 becomes 50 when the maximum is set
  // to 50.
  SetValue(value_);
  Invalidate();
}

void Progress::SetMaxValue(int value) {
  max_ = value;
  SetValue(value_);
  Invalidate();
}

void Progress::SetValue(int value) {
  // std::clamp requires min ≤ max, so a reversed range pins the value to the minimum.
  value_ = max_ >= min_ ? std::clamp(value, min_, max_) : min_;
  Invalidate();
}

void Progress::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  Invalidate();
}

void Progress::SetForeImage(std::wstring_view image) {
  foreImage_ = std::wstring(image);
  Invalidate();
}

RECT Progress::FilledRect() const {
  RECT rect = GetPos();
  // The 64-bit math keeps max - min and the size-times-done product from overflowing int.
  const int64_t span = static_cast<int64_t>(max_) - min_;
  if (span <= 0) {
    // An empty or reversed range gives an empty rectangle at the top-left, so PaintContent draws
    // no fore image.
    return RECT{rect.left, rect.top, rect.left, rect.top};
  }
  const int64_t done = static_cast<int64_t>(value_) - min_;
  if (horizontal_) {
    // For example, width 200, range 0..100 and value 25 give right = left + 200 * 25 / 100 = left
    // + 50.
    rect.right = rect.left + static_cast<int>(Width(rect) * done / span);
  } else {
    // A vertical bar fills upward from the bottom edge.
    rect.top = rect.bottom - static_cast<int>(Height(rect) * done / span);
  }
  return rect;
}

AttributeResult Progress::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"foreimage") {
    SetForeImage(value);
    return AttributeResult::Applied;
  }
  if (name == L"hor") {
    return ApplyFlag(value, [this](bool on) { SetHorizontal(on); });
  }
  if (name == L"min") {
    return ApplyInt(value, [this](int number) { SetMinValue(number); });
  }
  if (name == L"max") {
    return ApplyInt(value, [this](int number) { SetMaxValue(number); });
  }
  if (name == L"value") {
    return ApplyInt(value, [this](int number) { SetValue(number); });
  }
  return Label::SetAttribute(name, value);
}

void Progress::PaintContent(PaintContext& context) {
  const RECT filled = FilledRect();
  if (!foreImage_.empty() && !IsEmpty(filled)) {
    context.DrawImage(foreImage_, filled);
  }
  Label::PaintContent(context);
}

}  // namespace orrin::kit
