#pragma once
// Plain value types of the kit's window interface: message parameters, rectangles, points, sizes
// and the message record. The window handle is an opaque pointer the kit issues, declared here
// exactly as hosts declare theirs so that one handle type crosses every layer. The shapes follow
// what windows expect of a native toolkit; they are the kit's own definitions.

#include <cstdint>

// An opaque, pointer-sized window handle.
typedef struct OrrinWindowHandle_* HWND;

namespace orrin::kit {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;

struct POINT {
  int x = 0;
  int y = 0;
  bool operator==(const POINT&) const = default;
};

struct SIZE {
  int cx = 0;
  int cy = 0;
  bool operator==(const SIZE&) const = default;
};

// Edges in pixels; `right` and `bottom` are exclusive.
struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const RECT&) const = default;
};

[[nodiscard]] constexpr int Width(const RECT& rect) { return rect.right - rect.left; }
[[nodiscard]] constexpr int Height(const RECT& rect) { return rect.bottom - rect.top; }
[[nodiscard]] constexpr bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }
[[nodiscard]] constexpr bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// One message as the queue hands it out. `time` is the active clock's time when it was queued.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int64_t time = 0;
};

// Two signed 16-bit values packed into an LPARAM, as mouse and size messages carry them.
[[nodiscard]] constexpr LPARAM MakeLParam(int low, int high) {
  const auto lo = static_cast<uint32_t>(static_cast<uint16_t>(low));
  const auto hi = static_cast<uint32_t>(static_cast<uint16_t>(high));
  return static_cast<LPARAM>(lo | (hi << 16));
}
[[nodiscard]] constexpr int LoWord(LPARAM value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
[[nodiscard]] constexpr int HiWord(LPARAM value) {
  return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

}  // namespace orrin::kit
