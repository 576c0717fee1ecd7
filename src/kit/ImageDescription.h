#pragma once
// How a control names an image: either a plain file name ("Login/close.png") or a list of
// key='value' pairs: file (the image), dest (where in the control, "l,t,r,b" relative to its
// top-left), source (which part of the image), corner, mask (a colour), fade (0..255), hole,
// xtiled, ytiled. Unknown keys are ignored.

#include <optional>
#include <string>
#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::kit {

struct ImageDescription {
  std::wstring file;
  std::optional<RECT> dest;
  std::optional<RECT> source;
  std::optional<RECT> corner;
  uint32_t mask = 0;
  int fade = 255;
  bool hole = false;
  bool xTiled = false;
  bool yTiled = false;

  // An empty text gives an empty file name. Parsing stops at the first malformed pair.
  [[nodiscard]] static ImageDescription Parse(std::wstring_view text);
  // The description "file='path'" that Parse reads back as `path`: quoted with " instead when the
  // path holds a ' (a folder such as /home/o'neil/). Empty for a path that holds both quotes,
  // which no description can name.
  [[nodiscard]] static std::wstring DescribeFile(std::wstring_view path);
};

}  // namespace orrin::kit
