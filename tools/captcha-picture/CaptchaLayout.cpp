#include "CaptchaLayout.h"

#include <algorithm>

namespace orrin::accountserver {

CaptchaLayout LayoutCaptcha(size_t length, int width, int height) {
  const int columns = std::max(1, static_cast<int>(length) * kCaptchaCellColumns - 1);
  // Four fifths of the picture at most, so the text keeps a margin.
  const int scale = std::max(1, std::min(width * 4 / 5 / columns, height * 4 / 5 / kGlyphHeight));
  return {(width - columns * scale) / 2, (height - kGlyphHeight * scale) / 2, scale};
}

}  // namespace orrin::accountserver
