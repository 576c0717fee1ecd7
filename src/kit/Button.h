#pragma once
// A label that can be clicked: a press and release inside it (or Space or Enter while it has the
// focus) sends "click" to the window, provided it is visible and enabled. It shows one of its
// state images (disabled, pushed, hot while the pointer is on it, focused, normal) under its text.
//
// Attributes: normalimage, hotimage, pushedimage, focusedimage, disabledimage, hottextcolor,
// pushedtextcolor, focusedtextcolor.

#include "kit/Label.h"

namespace orrin::kit {

class Button : public Label {
 public:
  static constexpr std::wstring_view kClass = L"Button";
  Button();
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  [[nodiscard]] const std::wstring& GetNormalImage() const { return normalImage_; }
  void SetNormalImage(std::wstring_view image);
  [[nodiscard]] const std::wstring& GetHotImage() const { return hotImage_; }
  void SetHotImage(std::wstring_view image);
  [[nodiscard]] const std::wstring& GetPushedImage() const { return pushedImage_; }
  void SetPushedImage(std::wstring_view image);
  [[nodiscard]] const std::wstring& GetFocusedImage() const { return focusedImage_; }
  void SetFocusedImage(std::wstring_view image);
  [[nodiscard]] const std::wstring& GetDisabledImage() const { return disabledImage_; }
  void SetDisabledImage(std::wstring_view image);
  // The text colour while the mouse is over the button ("hover").
  [[nodiscard]] uint32_t GetHotTextColor() const { return hotTextColor_; }
  void SetHotTextColor(uint32_t color);
  [[nodiscard]] uint32_t GetPushedTextColor() const { return pushedTextColor_; }
  void SetPushedTextColor(uint32_t color);
  [[nodiscard]] uint32_t GetFocusedTextColor() const { return focusedTextColor_; }
  void SetFocusedTextColor(uint32_t color);

  [[nodiscard]] bool IsPushed() const { return pushed_; }
  [[nodiscard]] bool IsHot() const { return hot_; }
  // The state image drawn now.
  [[nodiscard]] const std::wstring& CurrentStateImage() const;

  [[nodiscard]] bool IsTabStop() const override { return true; }
  [[nodiscard]] bool BlocksCaptionDrag() const override { return true; }
  bool Activate() override;
  void DoEvent(const ControlEvent& event) override;
  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintContent(PaintContext& context) override;
  [[nodiscard]] uint32_t CurrentTextColor() const override;

 private:
  std::wstring normalImage_;
  std::wstring hotImage_;
  std::wstring pushedImage_;
  std::wstring focusedImage_;
  std::wstring disabledImage_;
  uint32_t hotTextColor_ = 0;
  uint32_t pushedTextColor_ = 0;
  uint32_t focusedTextColor_ = 0;
  bool pushed_ = false;
  bool hot_ = false;  // the pointer is on the button
};

}  // namespace orrin::kit
