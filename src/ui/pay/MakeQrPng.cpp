/*
 * Turns a payment link into a QR picture with rounded corners and writes it as a PNG.
 * RenderQrImage draws the code at a whole number of pixels per module and cuts the corners with
 * RoundCorners. When the drawn side misses the target, it resamples the picture with ScaleTo and
 * cuts the corners again. PngBytes encodes the picture in memory through libpng, and WritePng
 * passes the bytes to a file replacement.
 */
#include "ui/pay/MakeQrPng.h"

#include <png.h>
#include <qrcodegen.hpp>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/CSdkLogger.h"
#include "platform/SafeFiles.h"

namespace orrin::ui {

namespace {

// The corner radius, in pixels, of the final picture; a drawing that is rescaled afterwards gets a
// proportional radius.
constexpr int kFinalRadius = 10;

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// Samples the picture at (fx, fy) in source pixel coordinates, bilinearly, laid on white: the
// picture knows only opaque pixels and cut-off corners, and the corners are cut again after the
// scale, so what a transparent pixel lends its neighbours is the white it stands for.
uint32_t SampleBilinear(const ArgbImage& source, double fx, double fy) {
  const int last = source.side - 1;
  fx = std::clamp(fx, 0.0, static_cast<double>(last));
  fy = std::clamp(fy, 0.0, static_cast<double>(last));
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  // The right and bottom neighbours are clamped to the last pixel, so sampling at an edge repeats
  // that pixel instead of reading outside the image.
  const int x1 = std::min(x0 + 1, last);
  const int y1 = std::min(y0 + 1, last);
  const double wx = fx - x0;
  const double wy = fy - y0;
  const struct {
    uint32_t pixel;
    double weight;
  } taps[] = {
      {source.At(x0, y0), (1 - wx) * (1 - wy)},
      {source.At(x1, y0), wx * (1 - wy)},
      {source.At(x0, y1), (1 - wx) * wy},
      {source.At(x1, y1), wx * wy},
  };
  double alpha = 0;
  double red = 0;
  double green = 0;
  double blue = 0;
  for (const auto& tap : taps) {
    // Colours are weighted by their alpha share, so a transparent neighbour contributes nothing
    // except the white added below.
    const double a = Channel(tap.pixel, 24) * tap.weight;
    alpha += a;
    red += Channel(tap.pixel, 16) * a;
    green += Channel(tap.pixel, 8) * a;
    blue += Channel(tap.pixel, 0) * a;
  }
  // White fills whatever alpha the four taps lack: half weight on a transparent pixel and half on
  // opaque black gives alpha 127.5 and red 0, so each channel becomes 127.5 and rounds to 128.
  const double white = 255.0 * (255.0 - alpha);
  const auto round = [](double value) { return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)); };
  return 0xFF000000u | round((red + white) / 255.0) << 16 | round((green + white) / 255.0) << 8 |
         round((blue + white) / 255.0);
}

ArgbImage ScaleTo(const ArgbImage& source, int side) {
  ArgbImage scaled{side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  // A ratio above 1 shrinks the picture; for a 20-pixel source scaled to 10, the ratio is 2, and
  // target pixel 0 maps to source position 0.5, midway between pixels 0 and 1.
  const double ratio = static_cast<double>(source.side) / side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Pixel centres map onto pixel centres.
      scaled.At(x, y) = SampleBilinear(source, (x + 0.5) * ratio - 0.5, (y + 0.5) * ratio - 0.5);
    }
  }
  return scaled;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

bool EncodePng(const ArgbImage& image, FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Declared before setjmp, so a longjmp back from libpng leaves it intact and it is freed on the
  // ordinary return.
  std::vector<png_byte> row(static_cast<size_t>(image.side) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.side), static_cast<png_uint_32>(image.side), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.side; ++y) {
    for (int x = 0; x < image.side; ++x) {
      const uint32_t pixel = image.At(x, y);
      png_byte* out = &row[static_cast<size_t>(x) * 4];
      // The image holds ARGB words, while PNG RGBA rows take red, green and blue, then alpha.
      out[0] = static_cast<png_byte>(Channel(pixel, 16));
      out[1] = static_cast<png_byte>(Channel(pixel, 8));
      out[2] = static_cast<png_byte>(Channel(pixel, 0));
      out[3] = static_cast<png_byte>(Channel(pixel, 24));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void RoundCorners(ArgbImage& image, int radius) {
  const int s = image.side;
  const int r = std::min(radius, s);
  const int64_t limit = static_cast<int64_t>(radius) * radius;
  // The centres of the four quarter circles, in the order top-left, top-right, bottom-left,
  // bottom-right, with the corner square each one rounds.
  const struct {
    int cx, cy, x0, y0;
  } corners[] = {
      {radius - 1, radius - 1, 0, 0},
      {s - radius, radius - 1, s - r, 0},
      {radius - 1, s - radius, 0, s - r},
      {s - radius, s - radius, s - r, s - r},
  };
  for (const auto& corner : corners) {
    for (int y = corner.y0; y < corner.y0 + r; ++y) {
      for (int x = corner.x0; x < corner.x0 + r; ++x) {
        const int64_t dx = x - corner.cx;
        const int64_t dy = y - corner.cy;
        // A pixel farther than the radius from its quarter circle's centre turns transparent; with
        // radius 10 the top-left centre is (9,9), so pixel (0,0), at squared distance 162, is cut
        // and pixel (9,0), at 81, stays.
        if (dx * dx + dy * dy > limit) {
          image.At(x, y) = kQrTransparent;
        }
      }
    }
  }
}

std::optional<ArgbImage> RenderQrImage(const std::string& link) {
  std::optional<qrcodegen::QrCode> code;
  try {
    // Uses high error correction; a link too long for any QR version makes encodeText throw, and
    // the exception is caught below.
    code.emplace(qrcodegen::QrCode::encodeText(link.c_str(), qrcodegen::QrCode::Ecc::HIGH));
  } catch (const std::exception& error) {
    SDK_LOG_ERROR("MakeQrPng: the link does not fit a QR code (%zu bytes): %s", link.size(), error.what());
    return std::nullopt;
  }
  const int modules = code->getSize();
  const int n = modules + 2 * kQrQuietZone;
  // Gives whole pixels per module, at least one; for example, 37 modules and a target side of 300
  // give scale 8 and a drawn side of 296.
  const int scale = std::max(1, kQrImageSide / n);
  const int s = n * scale;
  ArgbImage image{s, std::vector<uint32_t>(static_cast<size_t>(s) * s, kQrWhite)};
  for (int row = 0; row < modules; ++row) {
    for (int column = 0; column < modules; ++column) {
      if (!code->getModule(column, row)) {
        continue;
      }
      const int left = (column + kQrQuietZone) * scale;
      const int top = (row + kQrQuietZone) * scale;
      for (int y = top; y < top + scale; ++y) {
        std::fill_n(&image.At(left, y), scale, kQrBlack);
      }
    }
  }
  // The radius shrinks with the drawing so that it ends near kFinalRadius after scaling: 296 * 10
  // / 300 is 9 in integer division.
  RoundCorners(image, s != kQrImageSide ? s * kFinalRadius / kQrImageSide : kFinalRadius);
  // Only an exact fit skips resampling; a code wider than the target even at one pixel per module
  // is scaled down.
  if (s == kQrImageSide) {
    return image;
  }
  ArgbImage scaled = ScaleTo(image, kQrImageSide);
  // Bilinear scaling softens the cut corners by blending them toward white, so they are cut again
  // at the final size.
  RoundCorners(scaled, kFinalRadius);
  return scaled;
}

// The picture's PNG bytes, encoded in memory; nullopt when encoding fails.
std::optional<std::string> PngBytes(const ArgbImage& image) {
  char* buffer = nullptr;
  size_t size = 0;
  std::unique_ptr<FILE, FileCloser> stream(open_memstream(&buffer, &size));
  if (!stream) {
    return std::nullopt;
  }
  const bool encoded = EncodePng(image, stream.get());
  stream.reset();  // closing publishes buffer and size
  std::optional<std::string> bytes;
  if (encoded && buffer != nullptr) {
    bytes.emplace(buffer, size);
  }
  // The buffer belongs to the caller even when encoding failed, and free on a null pointer does
  // nothing.
  std::free(buffer);
  return bytes;
}

// The picture goes to the game's folder, which other users may be able to write to: it replaces
// what is at `path` through a fresh temporary file, so a planted link is never written through.
// The picture is no secret.
bool WritePng(const ArgbImage& image, const std::string& path) {
  const std::optional<std::string> bytes = PngBytes(image);
  if (!bytes) {
    SDK_LOG_ERROR("MakeQrPng: cannot encode the picture for %s", path.c_str());
    return false;
  }
  // Nothing is written unless encoding succeeded, so a failed encode leaves any earlier file in
  // place.
  if (!platform::ReplaceFileContents(path, *bytes, platform::kSharedFileMode)) {
    SDK_LOG_ERROR("MakeQrPng: cannot write %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

bool MakeQrPng(const std::string& link, const std::string& path) {
  const auto image = RenderQrImage(link);
  return image && WritePng(*image, path);
}

}  // namespace orrin::ui
