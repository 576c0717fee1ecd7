/*
 * Implements the text field. Keyboard characters arrive through DoEvent and are filtered by
 * TypeChar; what it accepts is appended by Insert. Every accepted change sends "textchanged" to
 * the manager when there is one. Painting fills the optional background colour and then draws
 * either the hint or the display text. TakeEntryText brings in text from a native entry.
 */
#include "kit/RichEdit.h"

#include <algorithm>

#include "kit/AttributeValues.h"
#include "kit/Notification.h"
#include "kit/PaintContext.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

RichEdit::RichEdit() { SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT); }

// A negative limit becomes 0, which refuses every typed character; SetText ignores the limit.
void RichEdit::SetLimitText(int limit) { limit_ = std::max(limit, 0); }

void RichEdit::SetPasswordMode(bool password) {
  password_ = password;
  Invalidate();
}

void RichEdit::SetPasswordChar(wchar_t mask) {
  passwordChar_ = mask;
  Invalidate();
}

void RichEdit::SetHintText(std::wstring_view hint) {
  hint_ = std::wstring(hint);
  Invalidate();
}

void RichEdit::SetHintTextColor(uint32_t color) {
  hintColor_ = color;
  Invalidate();
}

void RichEdit::SetDefaultCharFormat(const CharFormat& format) {
  charFormat_ = format;
  Invalidate();
}

std::wstring RichEdit::GetDisplayText() const {
  if (password_) {
    // One mask per wchar_t unit, so a surrogate pair shows as two masks.
    return std::wstring(GetText().size(), passwordChar_);
  }
  return GetText();
}

bool RichEdit::TypeChar(wchar_t ch) {
  // A read-only or disabled field refuses everything, including backspace, and sends no "return".
  if (readOnly_ || !IsEnabled()) {
    return false;
  }
  if (ch == L'\b') {
    if (GetText().empty()) {
      return false;
    }
    // Drops the last wchar_t unit of the text.
    SetText(std::wstring_view(GetText()).substr(0, GetText().size() - 1));
    Changed();
    return true;
  }
  if (ch == L'\r' || ch == L'\n') {
    // Enter goes into the text only when the field is both multi-line and wants returns. Otherwise
    // it sends "return" and reports the key as not taken.
    if (multiLine_ && wantReturn_) {
      return Insert(L'\n');
    }
    if (GetManager() != nullptr) {
      GetManager()->SendNotify(this, kNotifyReturn);
    }
    return false;
  }
  if (ch == L'\t') {
    // Without wanttab, or at the limit, the tab is reported as not taken and left to the caller.
    return wantTab_ && Insert(ch);
  }
  // Any other control character is refused; backspace, CR, LF and tab were already handled above.
  if (static_cast<uint32_t>(ch) < 0x20) {
    return false;
  }
  // Only ASCII digits pass, so signs and separators are refused.
  if (numberOnly_ && (ch < L'0' || ch > L'9')) {
    return false;
  }
  return Insert(ch);
}

bool RichEdit::Insert(wchar_t ch) {
  // A text at or past the limit cannot grow: with limit 3 and "abc", typing 'd' is refused. A
  // longer text set by SetText stays as it is.
  if (static_cast<int>(GetText().size()) >= limit_) {
    return false;
  }
  SetText(GetText() + ch);
  Changed();
  return true;
}

void RichEdit::Changed() {
  if (GetManager() != nullptr) {
    GetManager()->SendNotify(this, kNotifyTextChanged);
  }
}

void RichEdit::DoEvent(const ControlEvent& event) {
  if (event.type == ControlEvent::Type::Char) {
    TypeChar(event.ch);
  }
}

AttributeResult RichEdit::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"maxchar" || name == L"limit") {
    return ApplyInt(value, [this](int limit) { SetLimitText(limit); });
  }
  if (name == L"tipvalue" || name == L"hint") {
    SetHintText(value);
    return AttributeResult::Applied;
  }
  if (name == L"tipvaluecolor") {
    return ApplyColor(value, [this](uint32_t color) { SetHintTextColor(color); });
  }
  if (name == L"passwordchar") {
    // Exactly one character is required; "" or "**" is reported as malformed.
    if (value.size() != 1) {
      return AttributeResult::Malformed;
    }
    SetPasswordChar(value.front());
    return AttributeResult::Applied;
  }
  if (name == L"wanttab") {
    return ApplyFlag(value, [this](bool on) { SetWantTab(on); });
  }
  if (name == L"wantreturn") {
    return ApplyFlag(value, [this](bool on) { SetWantReturn(on); });
  }
  if (name == L"multiline") {
    return ApplyFlag(value, [this](bool on) { SetMultiLine(on); });
  }
  if (name == L"readonly") {
    return ApplyFlag(value, [this](bool on) { SetReadOnly(on); });
  }
  if (name == L"password") {
    return ApplyFlag(value, [this](bool on) { SetPasswordMode(on); });
  }
  if (name == L"numberonly") {
    return ApplyFlag(value, [this](bool on) { SetNumberOnly(on); });
  }
  return Label::SetAttribute(name, value);
}

void RichEdit::PaintContent(PaintContext& context) {
  if (charFormat_.backColor) {
    // The stored 0xRRGGBB gets a full alpha byte, so 0x336699 is painted as 0xFF336699.
    context.FillRect(GetPos(), 0xFF000000u | *charFormat_.backColor);
  }
  if (IsHintShown()) {
    DrawTextLine(context, hint_, hintColor_);
    // The hint replaces the text line; nothing else is drawn over it.
    return;
  }
  DrawTextLine(context, GetDisplayText(), CurrentTextColor());
}

void RichEdit::TakeEntryText(std::wstring_view text) {
  // Taking the same text again changes nothing and sends no "textchanged".
  if (GetText() == text) {
    return;
  }
  SetText(text);
  if (PaintManager* manager = GetManager()) {
    manager->SendNotify(this, kNotifyTextChanged);
  }
}

RichEdit* AsRichEdit(Control& control) { return dynamic_cast<RichEdit*>(&control); }

}  // namespace orrin::kit
