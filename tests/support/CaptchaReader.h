#pragma once

// Reads a captcha picture back as a person would: decodes the PNG, looks at the middle of every
// glyph cell for dark ink and names the character whose glyph matches. Empty when the picture
// does not decode or a glyph matches no character.

#include <string>

namespace orrin::accountserver::test {

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes a pixel, rows top first
};

// The pixels of a PNG; zero size when it does not decode.
[[nodiscard]] DecodedPicture DecodePng(const std::string& png);
[[nodiscard]] std::string ReadCaptcha(const std::string& png, size_t length);

}  // namespace orrin::accountserver::test
