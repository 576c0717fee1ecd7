#pragma once
// Readers for the attribute values of layout files: integers, booleans, "l,t,r,b" rectangles,
// "cx,cy" sizes and colours ("#AARRGGBB", "#RRGGBB" for an opaque colour, or "0x..."). Each gives
// nothing for a malformed value.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::kit {

[[nodiscard]] std::optional<int> ParseInt(std::wstring_view value);
[[nodiscard]] std::optional<bool> ParseBool(std::wstring_view value);
[[nodiscard]] std::optional<RECT> ParseRect(std::wstring_view value);
[[nodiscard]] std::optional<SIZE> ParseSize(std::wstring_view value);
[[nodiscard]] std::optional<uint32_t> ParseColor(std::wstring_view value);

}  // namespace orrin::kit
