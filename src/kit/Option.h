#pragma once
// A button with a selected state (a check box, or one of a group of radio options). A click sends
// "click" first, then changes the state: an option of a group becomes selected (and the others of
// its group in the window are cleared), an option without a group toggles. Every change of state
// sends "selectchanged".
//
// Attributes: selected, group, selectedimage, selectedtextcolor.

#include "kit/Button.h"

namespace orrin::kit {

class Option final : public Button {
 public:
  static constexpr std::wstring_view kClass = L"Option";
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  [[nodiscard]] bool IsSelected() const { return selected_; }
  // Changes the state; with `notify` a change sends "selectchanged".
  void SetSelected(bool selected, bool notify = true);
  [[nodiscard]] const std::wstring& GetGroup() const { return group_; }
  void SetGroup(std::wstring_view group) { group_ = std::wstring(group); }
  [[nodiscard]] const std::wstring& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedImage(std::wstring_view image);
  [[nodiscard]] uint32_t GetSelectedTextColor() const { return selectedTextColor_; }
  void SetSelectedTextColor(uint32_t color);

  bool Activate() override;
  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintContent(PaintContext& context) override;
  [[nodiscard]] uint32_t CurrentTextColor() const override;

 private:
  void ClearGroupPeers();

  bool selected_ = false;
  std::wstring group_;
  std::wstring selectedImage_;
  uint32_t selectedTextColor_ = 0;
};

}  // namespace orrin::kit
