#pragma once
// Controls by the element names of layout files: Control, Container, VerticalLayout,
// HorizontalLayout, Label, Text, Button, Option (also CheckBox), RichEdit (also Edit), Progress,
// Browser (also WebBrowser).

#include <memory>
#include <string_view>

#include "kit/Control.h"

namespace orrin::kit {

// A new control for `element`; null for an unknown element.
[[nodiscard]] std::unique_ptr<Control> CreateControl(std::wstring_view element);

}  // namespace orrin::kit
