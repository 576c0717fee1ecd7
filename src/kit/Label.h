#pragma once
// A control that shows a text in one of the window's fonts.
//
// Attributes: font (an index of the window's fonts), textcolor, disabledtextcolor, align
// (left, center, right), valign (top, vcenter, bottom), textpadding ("l,t,r,b"), endellipsis,
// wordbreak (true: several lines).

#include "kit/Control.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

class Label : public Control {
 public:
  static constexpr std::wstring_view kClass = L"Label";
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  // Font index of the window's fonts; -1 is the window's default font.
  [[nodiscard]] int GetFont() const { return font_; }
  void SetFont(int index);
  // Colours are 0xAARRGGBB; 0 means "the default".
  [[nodiscard]] uint32_t GetTextColor() const { return textColor_; }
  void SetTextColor(uint32_t color);
  [[nodiscard]] uint32_t GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(uint32_t color);
  // DT_* flags; a label starts as DT_VCENTER | DT_SINGLELINE.
  [[nodiscard]] UINT GetTextStyle() const { return textStyle_; }
  void SetTextStyle(UINT style);
  [[nodiscard]] const RECT& GetTextPadding() const { return textPadding_; }
  void SetTextPadding(const RECT& padding);

  // The text as drawn (a password field draws its mask).
  [[nodiscard]] virtual std::wstring GetDisplayText() const { return GetText(); }

  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintContent(PaintContext& context) override;
  // The colour the text is drawn in now.
  [[nodiscard]] virtual uint32_t CurrentTextColor() const;
  [[nodiscard]] RECT TextRect() const;
  void DrawTextLine(PaintContext& context, std::wstring_view text, uint32_t color) const;

 private:
  int font_ = -1;
  uint32_t textColor_ = 0;
  uint32_t disabledTextColor_ = 0;
  UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
  RECT textPadding_{};
};

}  // namespace orrin::kit
