/*
 * Reads back the text of a captcha picture drawn in the bitmap font. DecodePng turns PNG bytes
 * into packed RGB. LayoutCaptcha gives the origin and scale the drawing used. ReadGlyph samples
 * the centre pixel of each font cell and compares the 5 by 7 pattern with every glyph the font
 * has. A single unreadable character makes the whole result empty.
 */
#include "CaptchaReader.h"

#include "BitmapFont.h"
#include "CaptchaLayout.h"

#include <png.h>

namespace orrin::accountserver {
namespace {

// A pixel counts as ink when its red byte is below 128; the green and blue bytes are not looked
// at.
constexpr int kInkThreshold = 128;

bool IsInk(const DecodedPicture& picture, int x, int y) {
  // Each pixel takes three bytes and rows have no padding, which is the layout DecodePng asks
  // libpng for. Example: width 100, x 3 and y 2 give offset (2 * 100 + 3) * 3 = 609.
  const auto offset = static_cast<size_t>((y * picture.width + x) * 3);
  return static_cast<unsigned char>(picture.rgb[offset]) < kInkThreshold;
}

char ReadGlyph(const DecodedPicture& picture, int left, int top, int scale) {
  for (const char candidate : FontCharacters()) {
    const Glyph& glyph = *GlyphOf(candidate);
    bool matches = true;
    for (int row = 0; row < kGlyphHeight && matches; ++row) {
      for (int column = 0; column < kGlyphWidth && matches; ++column) {
        // Samples the middle of each scaled cell. With scale 4, font column 1 is read at left + 4
        // + 2.
        matches = IsInk(picture, left + column * scale + scale / 2, top + row * scale + scale / 2) ==
                  GlyphPixel(glyph, column, row);
      }
    }
    if (matches) return candidate;
  }
  // No glyph matched all 35 cells.
  return '\0';
}

}  // namespace

DecodedPicture DecodePng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On any libpng failure the empty picture is returned, and its width of 0 is what ReadCaptcha
  // checks for.
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return {};
  // Setting the format after begin_read makes libpng convert any PNG into three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  DecodedPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                         std::string(PNG_IMAGE_SIZE(image), '\0')};
  // A row stride of 0 asks for packed rows, which matches the offset IsInk computes.
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) return {};
  return picture;
}

std::string ReadCaptcha(const std::string& png, size_t length) {
  const DecodedPicture picture = DecodePng(png);
  if (picture.width == 0) return {};
  const CaptchaLayout layout = LayoutCaptcha(length, picture.width, picture.height);
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    // kGlyphWidth + 1 is the same step as kCaptchaCellColumns, so the reader lands on the cells
    // LayoutCaptcha describes.
    const char c = ReadGlyph(picture, layout.originX + static_cast<int>(i) * (kGlyphWidth + 1) * layout.scale,
                             layout.originY, layout.scale);
    if (c == '\0') return {};
    text += c;
  }
  return text;
}

}  // namespace orrin::accountserver
