/*
 * Decodes a PNG into 8-bit RGBA with libpng's simplified API and reads a PNG's bit depth and
 * colour type straight from its header bytes. DecodeQr enlarges the picture fourfold into a grey
 * buffer blended onto white by alpha, hands that buffer to a zbar image, and collects the text of
 * each symbol zbar reports.
 */
#include "QrReader.h"

#include <png.h>
#include <zbar.h>

#include <cstdio>
#include <cstring>

namespace orrin::qrreader {

using namespace zbar;

uint32_t RgbaPicture::Argb(int x, int y) const {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  // Bytes are stored R, G, B, A; R=0x11, G=0x22, B=0x33, A=0xFF gives 0xFF112233.
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
         p[2];
}

std::optional<RgbaPicture> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return std::nullopt;
  }
  // Set after the header is read, this makes libpng convert any source format to 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 packs rows at width*4 bytes, the layout Argb and DecodeQr index.
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::pair<int, int> PngFormat(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return {0, 0};
  }
  // 8 signature bytes, then 4 each of length, type, width and height, put the bit depth at offset
  // 24 and the colour type at 25.
  unsigned char header[26] = {};
  const size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (read != sizeof header || png_sig_cmp(header, 0, 8) != 0) {
    return {0, 0};
  }
  // The IHDR chunk follows the signature: length, type, width, height, bit depth, colour type.
  return {header[24], header[25]};
}

std::vector<std::string> DecodeQr(const RgbaPicture& picture) {
  // Four grey pixels for each picture pixel, on white: the reader wants a few pixels a module.
  constexpr int kZoom = 4;
  const int width = picture.width * kZoom;
  const int height = picture.height * kZoom;
  // The buffer is taken with malloc because zbar_image_free_data releases it with free. A 100x100
  // picture needs 400*400 = 160000 bytes.
  auto* grey = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each source pixel fills a 4x4 block, since x/4 and y/4 pick it.
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y / kZoom) * picture.width + x / kZoom) * 4];
      // Weights in thousandths; pure red (255, 0, 0) gives 76.
      const int luma = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      // Alpha 0 gives white whatever the colour; luma 0 at alpha 128 gives (0 + 255*127)/255 =
      // 127.
      grey[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>((luma * p[3] + 255 * (255 - p[3])) / 255);
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // Every symbology off, then QR alone on, so only QR codes are reported.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  // Y800 is one grey byte a pixel, matching the buffer.
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  zbar_image_set_data(image, grey, static_cast<unsigned long>(width) * height, zbar_image_free_data);
  std::vector<std::string> texts;
  // Zero symbols and an error both leave the list empty.
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
      // Taken with its length, so the text keeps any zero bytes.
      texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

}  // namespace orrin::qrreader
