// The payment QR picture: read back with a real QR reader, its size and corners for small, exact
// and huge codes, the atomic replacement of the file and the failures.

#include <gtest/gtest.h>
#include <qrcodegen.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "ui/pay/MakeQrPng.h"
#include "QrReader.h"

namespace orrin::ui {
namespace {

using qrreader::DecodeQr;
using qrreader::ReadPng;

// The PNG colour type of 8-bit RGBA pictures.
constexpr int kRgbaColourType = 6;

int VersionOf(const std::string& text) {
  return qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::HIGH).getVersion();
}

// A payment address of `length` bytes.
std::string LinkOfLength(size_t length) {
  std::string link = "https://pay.orrin.example/qr?order=";
  while (link.size() < length) {
    link += static_cast<char>('a' + link.size() % 26);
  }
  link.resize(length);
  return link;
}

// Whether (x, y) of a 180 x 180 picture lies in a cut-off corner of radius 10.
bool InCutCorner(int x, int y) {
  const int cx = x < 90 ? 9 : 170;
  const int cy = y < 90 ? 9 : 170;
  const bool inSquare = (x < 10 || x >= 170) && (y < 10 || y >= 170);
  return inSquare && (x - cx) * (x - cx) + (y - cy) * (y - cy) > 100;
}

class MakeQrPngTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string PicturePath() const { return folder_.Path() + "/qrcode_rounded.png"; }

  test::TempDir folder_;
};

// Versions 1 (scaled up from 174), 5 (180 exactly, no scaling) and 39/40 (scaled down from 181 and
// 185): always 180 x 180 RGBA, transparent cut corners, every other pixel opaque, and the reader
// gets the exact address back.
TEST_F(MakeQrPngTest, EveryVersionGivesA180PictureThatReadsBackExactly) {
  struct Case {
    const char* label;
    std::string link;
    int version;
    // Versions 39 and 40 have more modules than the picture has pixels: the scale merges
    // neighbouring modules, and no reader gets them back.
    bool readable;
  };
  const Case cases[] = {
      {"version 1, numeric", "20261213", 1, true},   {"version 5", LinkOfLength(40), 5, true},
      {"version 10", LinkOfLength(110), 10, true},   {"version 39", LinkOfLength(1200), 39, false},
      {"version 40", LinkOfLength(1273), 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(VersionOf(c.link), c.version) << "the case's link does not give its version";
    ASSERT_TRUE(MakeQrPng(c.link, PicturePath()));
    EXPECT_EQ(qrreader::PngFormat(PicturePath()), (std::pair<int, int>{8, kRgbaColourType}));
    const auto picture = ReadPng(PicturePath());
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 180);
    ASSERT_EQ(picture->height, 180);
    int wrongAlpha = 0;
    for (int y = 0; y < 180; ++y) {
      for (int x = 0; x < 180; ++x) {
        const bool cut = InCutCorner(x, y);
        if (cut ? picture->Argb(x, y) != 0 : picture->Alpha(x, y) != 255) {
          ++wrongAlpha;
        }
      }
    }
    EXPECT_EQ(wrongAlpha, 0) << "corners must be transparent and everything else opaque";
    for (const auto& [x, y] : {std::pair{0, 0}, {179, 0}, {0, 179}, {179, 179}, {1, 2}, {177, 1}}) {
      EXPECT_EQ(picture->Argb(x, y), 0x00000000u) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, {177, 2}, {2, 177}, {177, 177}, {9, 0}, {0, 170}}) {
      EXPECT_EQ(picture->Alpha(x, y), 255) << x << "," << y;
    }
    if (c.readable) {
      EXPECT_EQ(DecodeQr(*picture), std::vector<std::string>{c.link});
    }
  }
}

// Version 5 is drawn at 4 pixels a module without scaling: every module is a block of pure black
// or pure white, at its place after the quiet zone of 4 modules.
TEST_F(MakeQrPngTest, AnUnscaledCodeHasPureModulesInPlace) {
  const std::string link = LinkOfLength(40);
  const auto code = qrcodegen::QrCode::encodeText(link.c_str(), qrcodegen::QrCode::Ecc::HIGH);
  ASSERT_EQ(code.getSize(), 37);
  ASSERT_TRUE(MakeQrPng(link, PicturePath()));
  const auto picture = ReadPng(PicturePath());
  ASSERT_TRUE(picture.has_value());
  int wrong = 0;
  for (int row = 0; row < 37; ++row) {
    for (int column = 0; column < 37; ++column) {
      const uint32_t expected = code.getModule(column, row) ? 0xFF000000u : 0xFFFFFFFFu;
      for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 4; ++dx) {
          wrong += picture->Argb((column + 4) * 4 + dx, (row + 4) * 4 + dy) != expected ? 1 : 0;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The quiet zone is white up to the rounded corners.
  for (int i = 10; i < 16; ++i) {
    EXPECT_EQ(picture->Argb(i, i), 0xFFFFFFFFu);
  }
}

TEST_F(MakeQrPngTest, ALinkBeyondVersion40IsRefusedAndNothingIsWritten) {
  EXPECT_FALSE(RenderQrImage(LinkOfLength(1274)).has_value());
  EXPECT_FALSE(MakeQrPng(LinkOfLength(3000), PicturePath()));
  EXPECT_FALSE(std::filesystem::exists(PicturePath()));
}

// A new picture replaces the old one whole; a failed write leaves the old one and no stray files.
TEST_F(MakeQrPngTest, ThePictureIsReplacedWholeOrNotAtAll) {
  ASSERT_TRUE(MakeQrPng("https://pay.orrin.example/first", PicturePath()));
  ASSERT_TRUE(MakeQrPng("https://pay.orrin.example/second", PicturePath()));
  auto picture = ReadPng(PicturePath());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(DecodeQr(*picture), std::vector<std::string>{"https://pay.orrin.example/second"});

  const std::string missingFolder = folder_.Path() + "/no-such-folder/qrcode_rounded.png";
  EXPECT_FALSE(MakeQrPng("https://pay.orrin.example/third", missingFolder));
  // A folder standing where the file should go cannot be replaced.
  const std::string blocked = folder_.Path() + "/blocked.png";
  std::filesystem::create_directory(blocked);
  std::ofstream(blocked + "/keep") << "x";
  EXPECT_FALSE(MakeQrPng("https://pay.orrin.example/third", blocked));

  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, 1u) << "temporary files left behind";
  picture = ReadPng(PicturePath());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(DecodeQr(*picture), std::vector<std::string>{"https://pay.orrin.example/second"});
}

}  // namespace
}  // namespace orrin::ui
