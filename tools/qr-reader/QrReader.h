#pragma once
// Reads a payment QR picture back as a phone would: the PNG decoded with libpng, laid on white, and
// scanned with the zbar QR reader. The tests of the payment window and the demo's autopilot read
// with it.

#include <optional>
#include <string>
#include <vector>

#include <cstdint>

namespace orrin::qrreader {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row by row, 4 bytes a pixel

  [[nodiscard]] uint8_t Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
  // 0xAARRGGBB.
  [[nodiscard]] uint32_t Argb(int x, int y) const;
};

// The picture in the PNG file at `path`, as 8-bit RGBA; nothing when it cannot be read.
[[nodiscard]] std::optional<RgbaPicture> ReadPng(const std::string& path);
// The texts of every QR code zbar finds in the picture, laid on white.
[[nodiscard]] std::vector<std::string> DecodeQr(const RgbaPicture& picture);
// The bit depth and colour type of the PNG file at `path` (libpng's values); {0, 0} when unreadable.
[[nodiscard]] std::pair<int, int> PngFormat(const std::string& path);

}  // namespace orrin::qrreader
