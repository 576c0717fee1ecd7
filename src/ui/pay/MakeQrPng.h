#pragma once
// The payment QR image: the link as a QR code (error correction High, the smallest version of 1
// to 40 that holds it, segments and mask chosen automatically) with a quiet zone of four modules,
// drawn at the largest whole number of pixels per module that keeps the side within 180 pixels,
// with rounded corners, and brought to 180 x 180 by a bilinear scale when the side is not 180.
// White is opaque white, modules opaque black, the cut-off corners fully transparent. Saved as a
// 32-bit RGBA PNG.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orrin::ui {

inline constexpr int kQrImageSide = 180;
inline constexpr int kQrQuietZone = 4;
inline constexpr uint32_t kQrWhite = 0xFFFFFFFF;  // ARGB
inline constexpr uint32_t kQrBlack = 0xFF000000;
inline constexpr uint32_t kQrTransparent = 0x00000000;

// A square picture of ARGB pixels, row by row.
struct ArgbImage {
  int side = 0;
  std::vector<uint32_t> pixels;

  [[nodiscard]] uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * side + x]; }
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * side + x]; }
};

// The finished QR picture of `link` (UTF-8); nothing when the link does not fit version 40.
[[nodiscard]] std::optional<ArgbImage> RenderQrImage(const std::string& link);

// Makes the pixels of the four corners that lie outside the quarter circles of `radius`
// transparent.
void RoundCorners(ArgbImage& image, int radius);

// Writes `image` as a PNG to `path`, through a temporary file in the same folder renamed over it:
// a reader never sees half a picture and a failure leaves any earlier file as it was.
[[nodiscard]] bool WritePng(const ArgbImage& image, const std::string& path);

// RenderQrImage and WritePng: true when the file was written.
[[nodiscard]] bool MakeQrPng(const std::string& link, const std::string& path);

}  // namespace orrin::ui
