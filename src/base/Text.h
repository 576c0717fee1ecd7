#pragma once
// The one place where text changes encoding. Inside the library narrow text is UTF-8; the host
// boundary and the windows use UTF-16 (char16_t) and wide strings. An empty input, or one that is
// not valid in its encoding, converts to an empty result.

#include <string>
#include <string_view>

namespace orrin::base {

[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);
[[nodiscard]] std::wstring Utf8ToWide(std::string_view text);
[[nodiscard]] std::string WideToUtf8(std::wstring_view text);
[[nodiscard]] std::wstring Utf16ToWide(std::u16string_view text);
[[nodiscard]] std::u16string WideToUtf16(std::wstring_view text);

// The text of a fixed-size UTF-16 record field: up to its first NUL, never past `capacity` units.
[[nodiscard]] std::u16string FromFixedField(const char16_t* field, size_t capacity);
template <size_t N>
[[nodiscard]] std::u16string FromFixedField(const char16_t (&field)[N]) {
  return FromFixedField(field, N);
}

// Writes `text` into a fixed-size field: at most `maxUnits` units (and never more than
// capacity - 1), then a NUL.
void CopyToFixedField(char16_t* field, size_t capacity, std::u16string_view text, size_t maxUnits);

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
[[nodiscard]] std::string CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace orrin::base
