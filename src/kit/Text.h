#pragma once
// A label for running text: it breaks lines by default, and a press on it is its own (it does not
// start a window drag from the caption area).

#include "kit/Label.h"

namespace orrin::kit {

class Text final : public Label {
 public:
  static constexpr std::wstring_view kClass = L"Text";
  Text();
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }
  [[nodiscard]] bool BlocksCaptionDrag() const override { return true; }
};

}  // namespace orrin::kit
