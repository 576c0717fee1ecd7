#pragma once
// A text field. Typing (characters delivered by the window while the field has the focus) inserts
// at the end, up to the length limit; characters beyond it are refused. SetText is not limited,
// and lowering the limit keeps a longer text as it is. Backspace removes the last character.
// Tab goes to the field only when it wants tabs (otherwise the window moves the focus on); Enter
// starts a new line in a multi-line field that wants returns, and otherwise sends "return".
// Typed changes send "textchanged". While the text is empty the hint text is shown in its place.
// A password field shows one mask character per character; GetText always gives the real text.
//
// Attributes: maxchar (also limit), wanttab, wantreturn, multiline, readonly, password,
// passwordchar, numberonly, tipvalue (also hint), tipvaluecolor.

#include <optional>
#include <string>

#include "kit/Label.h"

namespace orrin::kit {

// A field's default character format; only the properties that are set apply, as in
// CharFormat{.backColor = 0xFFFFFF}.
struct CharFormat {
  std::optional<uint32_t> backColor = {};  // 0xRRGGBB
  std::optional<uint32_t> textColor = {};  // 0xRRGGBB
  std::optional<std::wstring> faceName = {};
  std::optional<int> size = {};  // pixels
  std::optional<bool> bold = {};
  std::optional<bool> italic = {};
  std::optional<bool> underline = {};
  bool operator==(const CharFormat&) const = default;
};

class RichEdit final : public Label {
 public:
  static constexpr std::wstring_view kClass = L"RichEdit";
  // The limit of a field nobody limited.
  static constexpr int kDefaultLimit = 32767;

  RichEdit();
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  [[nodiscard]] int GetLimitText() const { return limit_; }
  void SetLimitText(int limit);
  [[nodiscard]] bool IsWantTab() const { return wantTab_; }
  void SetWantTab(bool want = true) { wantTab_ = want; }
  [[nodiscard]] bool IsWantReturn() const { return wantReturn_; }
  void SetWantReturn(bool want = true) { wantReturn_ = want; }
  [[nodiscard]] bool IsMultiLine() const { return multiLine_; }
  void SetMultiLine(bool multiLine = true) { multiLine_ = multiLine; }
  [[nodiscard]] bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly = true) { readOnly_ = readOnly; }
  [[nodiscard]] bool IsNumberOnly() const { return numberOnly_; }
  void SetNumberOnly(bool numberOnly = true) { numberOnly_ = numberOnly; }

  [[nodiscard]] bool IsPasswordMode() const { return password_; }
  void SetPasswordMode(bool password = true);
  [[nodiscard]] wchar_t GetPasswordChar() const { return passwordChar_; }
  void SetPasswordChar(wchar_t mask);

  // What a native entry over the field (a display backend's) holds after the player typed: becomes
  // the field's text, with "textchanged" to its window, unless the text is already that.
  void TakeEntryText(std::wstring_view text);

  [[nodiscard]] const std::wstring& GetHintText() const { return hint_; }
  void SetHintText(std::wstring_view hint);
  [[nodiscard]] uint32_t GetHintTextColor() const { return hintColor_; }
  void SetHintTextColor(uint32_t color);
  [[nodiscard]] bool IsHintShown() const { return GetText().empty() && !hint_.empty(); }

  [[nodiscard]] const CharFormat& GetDefaultCharFormat() const { return charFormat_; }
  void SetDefaultCharFormat(const CharFormat& format);

  // Types one character as the keyboard would. Returns whether the field took it.
  bool TypeChar(wchar_t ch);

  [[nodiscard]] std::wstring GetDisplayText() const override;
  [[nodiscard]] bool IsTabStop() const override { return true; }
  [[nodiscard]] bool WantsTab() const override { return wantTab_; }
  [[nodiscard]] bool BlocksCaptionDrag() const override { return true; }
  void DoEvent(const ControlEvent& event) override;
  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintContent(PaintContext& context) override;

 private:
  bool Insert(wchar_t ch);
  void Changed();

  int limit_ = kDefaultLimit;
  bool wantTab_ = false;
  bool wantReturn_ = false;
  bool multiLine_ = false;
  bool readOnly_ = false;
  bool numberOnly_ = false;
  bool password_ = false;
  wchar_t passwordChar_ = L'*';
  std::wstring hint_;
  uint32_t hintColor_ = 0xFFA0A0A0u;
  CharFormat charFormat_;
};

// The control as a rich edit; null when it is another kind of control.
[[nodiscard]] RichEdit* AsRichEdit(Control& control);

}  // namespace orrin::kit
