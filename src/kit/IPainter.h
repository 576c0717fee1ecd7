#pragma once
// Drawing into one window during one paint, as the backend provides it. Rectangles are in the
// window's client coordinates. The headless backend's painter draws nothing.

#include <string_view>

#include "kit/FontInfo.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

struct Image;

class IPainter {
 public:
  virtual ~IPainter() = default;
  virtual void FillRect(const RECT& rect, uint32_t argb) = 0;
  // `source` is a part of the image in its own pixels; an empty `source` means the whole image.
  virtual void DrawImage(const Image& image, const RECT& dest, const RECT& source) = 0;
  // The same with fixed corners: `corner` gives the widths of the left, top, right and bottom
  // bands of the source that keep their size while the middle stretches. A painter that cannot
  // keep corners draws the image stretched.
  virtual void DrawImageWithCorners(const Image& image, const RECT& dest, const RECT& source, const RECT& corner) {
    (void)corner;
    DrawImage(image, dest, source);
  }
  // `style` holds the DT_* text flags.
  virtual void DrawText(const RECT& rect, std::wstring_view text, const FontInfo& font, uint32_t argb, UINT style) = 0;
};

}  // namespace orrin::kit
