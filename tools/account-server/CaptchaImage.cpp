/*
 * Renders captcha text as a PNG. The size is clamped, then the canvas starts white and gets grey
 * noise dots from random bytes. Each character with a glyph is drawn in ink as scaled bitmap
 * blocks, at cell positions from LayoutCaptcha. libpng's simplified API encodes the RGB pixels.
 * The noise stays lighter than the ink, so the text stands out.
 */
#include "CaptchaImage.h"

#include "BitmapFont.h"
#include "RandomText.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orrin::accountserver {
namespace {

// Three bytes per pixel, rows packed with no padding, matching PNG_FORMAT_RGB with a row stride of
// 0.
constexpr int kChannels = 3;
constexpr uint8_t kInk[kChannels] = {30, 40, 110};
constexpr uint8_t kPaper = 255;
constexpr uint8_t kNoiseLightest = 235;
constexpr uint8_t kNoiseDarkest = 190;  // far lighter than any ink channel's darkness
// A 120 by 40 image gets 4800 * 30 / 1000 = 144 dots.
constexpr int kNoiseDotsPerThousandPixels = 30;

class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_pixels(static_cast<size_t>(width * height * kChannels), kPaper) {}

  void Paint(int x, int y, const uint8_t* colour) { std::copy_n(colour, kChannels, m_pixels.begin() + Offset(x, y)); }
  void Grey(int x, int y, uint8_t level) { std::fill_n(m_pixels.begin() + Offset(x, y), kChannels, level); }
  [[nodiscard]] const std::vector<uint8_t>& Pixels() const { return m_pixels; }

 private:
  [[nodiscard]] std::ptrdiff_t Offset(int x, int y) const {
    // No bounds check here: Sprinkle keeps its coordinates in range by modulo, and
    // RenderCaptchaPng skips glyphs whose left or right edge falls outside; for width 120, pixel
    // (2, 1) starts at byte (120 + 2) * 3 = 366.
    return static_cast<std::ptrdiff_t>((y * m_width + x) * kChannels);
  }
  int m_width;
  std::vector<uint8_t> m_pixels;
};

void Sprinkle(Canvas& canvas, int width, int height) {
  const int dots = width * height * kNoiseDotsPerThousandPixels / 1000;
  // Five random bytes per dot: two for x, two for y and one for the grey level.
  const std::string random = RandomBytes(static_cast<size_t>(dots) * 5);
  for (int i = 0; i < dots; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(random.data()) + i * 5;
    const int x = (bytes[0] << 8 | bytes[1]) % width;
    const int y = (bytes[2] << 8 | bytes[3]) % height;
    // The level falls in 190 to 235 inclusive; a byte of 100 gives 190 + 100 % 46 = 198.
    const int level = kNoiseDarkest + bytes[4] % (kNoiseLightest - kNoiseDarkest + 1);
    canvas.Grey(x, y, static_cast<uint8_t>(level));
  }
}

void DrawGlyph(Canvas& canvas, const Glyph& glyph, int left, int top, int scale) {
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int column = 0; column < kGlyphWidth; ++column) {
      if (!GlyphPixel(glyph, column, row)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        // Each set glyph pixel becomes a block of scale by scale canvas pixels.
        for (int dx = 0; dx < scale; ++dx) canvas.Paint(left + column * scale + dx, top + row * scale + dy, kInk);
      }
    }
  }
}

std::string EncodePng(const std::vector<uint8_t>& pixels, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only asks libpng for the needed size; either failing call
  // yields an empty string.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) return {};
  std::string png(size, '\0');
  if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr) == 0) return {};
  // Trims to the size the second call actually reports writing.
  png.resize(size);
  return png;
}

}  // namespace

std::string RenderCaptchaPng(std::string_view text, int width, int height) {
  // Clamping keeps the canvas within the sizes the layout and noise code expect, whatever the
  // caller asked for.
  width = std::clamp(width, kCaptchaMinWidth, kCaptchaMaxWidth);
  height = std::clamp(height, kCaptchaMinHeight, kCaptchaMaxHeight);
  Canvas canvas(width, height);
  Sprinkle(canvas, width, height);
  const CaptchaLayout layout = LayoutCaptcha(text.size(), width, height);
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphOf(text[i]);
    // Characters sit in fixed cells, each kCaptchaCellColumns glyph columns wide at the layout's
    // scale.
    const int left = layout.originX + static_cast<int>(i) * kCaptchaCellColumns * layout.scale;
    // A character without a glyph leaves its cell empty, and a glyph that would cross the left or
    // right edge is skipped rather than clipped.
    if (glyph == nullptr || left < 0 || layout.originY < 0 || left + kGlyphWidth * layout.scale > width) {
      continue;
    }
    DrawGlyph(canvas, *glyph, left, layout.originY, layout.scale);
  }
  return EncodePng(canvas.Pixels(), width, height);
}

}  // namespace orrin::accountserver
