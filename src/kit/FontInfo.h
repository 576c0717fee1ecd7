#pragma once
// A font as a layout declares it: <Font id="7" name="..." size="14" bold="true"/>. Sizes are in
// pixels. How a font is rendered and measured is the backend's business.

#include <string>

namespace orrin::kit {

struct FontInfo {
  int id = -1;
  std::wstring name;
  int size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontInfo&) const = default;
};

}  // namespace orrin::kit
