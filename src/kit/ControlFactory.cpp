/*
 * Maps a layout element name to a new, default-constructed control of the matching class.
 */
#include "kit/ControlFactory.h"

#include "kit/Browser.h"
#include "kit/Button.h"
#include "kit/Container.h"
#include "kit/Label.h"
#include "kit/LinearLayout.h"
#include "kit/Option.h"
#include "kit/Progress.h"
#include "kit/RichEdit.h"
#include "kit/Text.h"

namespace orrin::kit {

std::unique_ptr<Control> CreateControl(std::wstring_view element) {
  // Names must match exactly, including case. The aliases CheckBox, Edit and WebBrowser build the
  // same classes as Option, RichEdit and Browser.
  if (element == L"Control") {
    return std::make_unique<Control>();
  }
  if (element == L"Container") {
    return std::make_unique<Container>();
  }
  if (element == L"VerticalLayout") {
    return std::make_unique<VerticalLayout>();
  }
  if (element == L"HorizontalLayout") {
    return std::make_unique<HorizontalLayout>();
  }
  if (element == L"Label") {
    return std::make_unique<Label>();
  }
  if (element == L"Text") {
    return std::make_unique<Text>();
  }
  if (element == L"Button") {
    return std::make_unique<Button>();
  }
  if (element == L"Option" || element == L"CheckBox") {
    return std::make_unique<Option>();
  }
  if (element == L"RichEdit" || element == L"Edit") {
    return std::make_unique<RichEdit>();
  }
  if (element == L"Progress") {
    return std::make_unique<Progress>();
  }
  if (element == L"Browser" || element == L"WebBrowser") {
    return std::make_unique<Browser>();
  }
  // Any other name gives null, which leaves it to the caller to decide what an unknown element
  // means.
  return nullptr;
}

}  // namespace orrin::kit
