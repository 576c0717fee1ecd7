#pragma once

// A 5 by 7 pixel font of the digits and the upper-case ASCII letters, drawn for the captcha
// pictures. Constant data; thread-safe.

#include <array>
#include <cstdint>
#include <string_view>

namespace orrin::accountserver {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Rows top first; bit 4 of a row is its leftmost pixel.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// The glyph of c, or null when the font has none.
[[nodiscard]] const Glyph* GlyphOf(char c);
// Every character the font draws.
[[nodiscard]] std::string_view FontCharacters();
// True when the pixel at column x (0 to 4) and row y (0 to 6) of the glyph is ink.
[[nodiscard]] bool GlyphPixel(const Glyph& glyph, int x, int y);

}  // namespace orrin::accountserver
