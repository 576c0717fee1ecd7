#pragma once
// A progress bar: a value between a minimum and a maximum, drawn as the fore image cut to the
// filled share of the control (from the left, or from the bottom for a vertical bar). A bar can
// equally be drawn by giving any control a background image with a dest and source that cover the
// filled part; both are plain images to the kit.
//
// Attributes: min, max, value, hor (horizontal, true by default), foreimage.

#include "kit/Label.h"

namespace orrin::kit {

class Progress final : public Label {
 public:
  static constexpr std::wstring_view kClass = L"Progress";
  Progress();
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  [[nodiscard]] int GetMinValue() const { return min_; }
  void SetMinValue(int value);
  [[nodiscard]] int GetMaxValue() const { return max_; }
  void SetMaxValue(int value);
  // Kept between the minimum and the maximum.
  [[nodiscard]] int GetValue() const { return value_; }
  void SetValue(int value);
  [[nodiscard]] bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal = true);
  [[nodiscard]] const std::wstring& GetForeImage() const { return foreImage_; }
  void SetForeImage(std::wstring_view image);
  // The filled part of the control's rectangle.
  [[nodiscard]] RECT FilledRect() const;

  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintContent(PaintContext& context) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
  std::wstring foreImage_;
};

}  // namespace orrin::kit
