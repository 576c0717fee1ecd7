#pragma once
// Children in a row (horizontal) or a column (vertical), with the container's child padding
// between them. Along the main axis a child with a fixed size keeps it and every child takes its
// padding; what is left is shared evenly by the children without a fixed size (the last of them
// takes the remainder). Across the axis a child fills the inner rectangle less its padding, or
// keeps its fixed size anchored at the start. Hidden children take no space; floating ones are
// placed as in a plain container. Children that do not fit run past the end; nothing is clipped.

#include "kit/Container.h"

namespace orrin::kit {

class LinearLayout : public Container {
 protected:
  explicit LinearLayout(bool vertical) : vertical_(vertical) {}
  void LayoutChildren(const RECT& inner) override;

 private:
  const bool vertical_;
};

class VerticalLayout final : public LinearLayout {
 public:
  static constexpr std::wstring_view kClass = L"VerticalLayout";
  VerticalLayout() : LinearLayout(true) {}
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }
};

class HorizontalLayout final : public LinearLayout {
 public:
  static constexpr std::wstring_view kClass = L"HorizontalLayout";
  HorizontalLayout() : LinearLayout(false) {}
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }
};

}  // namespace orrin::kit
