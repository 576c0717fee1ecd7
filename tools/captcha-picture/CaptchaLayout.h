#pragma once

// Where the characters of a captcha picture stand: the text in the 5 by 7 font, scaled up as far
// as the picture allows and centred. Shared by the drawing and the reading side, so that they
// agree on every cell. Pure computation; thread-safe.

#include <cstddef>

#include "BitmapFont.h"

namespace orrin::accountserver {

// A glyph and the gap after it.
inline constexpr int kCaptchaCellColumns = kGlyphWidth + 1;

// Glyph i's 5 by 7 cells start at (originX + i * kCaptchaCellColumns * scale, originY), each cell
// scale by scale pixels.
struct CaptchaLayout {
  int originX = 0;
  int originY = 0;
  int scale = 1;
};

[[nodiscard]] CaptchaLayout LayoutCaptcha(size_t length, int width, int height);

}  // namespace orrin::accountserver
