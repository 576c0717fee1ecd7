#pragma once
// Builds a control tree from the XML text of a layout file:
//
//   <Window size="400,300" caption="0,0,0,30">
//     <Font id="0" name="Microsoft YaHei" size="12" default="true"/>
//     <VerticalLayout> ... controls, nested ... </VerticalLayout>
//   </Window>
//
// The root element is Window; its attributes are the window's (size, caption and any other are
// kept). Font elements declare the window's fonts (id, name, size, bold, italic, underline,
// default; without an id a font takes the next index). Exactly one control element holds the tree;
// only containers may hold children. An unknown element, a second tree, children under a plain
// control or controls nested more than 64 deep fail the whole layout, with the layout's name and
// the line in the message. Unknown
// attributes are kept on the control; malformed values of known ones are logged and skipped.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/Control.h"
#include "kit/FontInfo.h"

namespace orrin::kit {

struct Layout {
  std::unique_ptr<Control> root;  // null when the Window element holds no control
  std::vector<std::pair<std::wstring, std::wstring>> windowAttributes;
  std::vector<FontInfo> fonts;
  int defaultFont = -1;  // the id of the font marked default, -1 for none
};

class LayoutBuilder {
 public:
  // Parses `xml`, the text of layout file `name`; nothing, with the reason in `error`, on failure.
  [[nodiscard]] static std::optional<Layout> Build(std::string_view xml, std::string_view name, std::string& error);
};

}  // namespace orrin::kit
