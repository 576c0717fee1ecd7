#include "support/FixedField.h"

#include <algorithm>
#include <string>

namespace orrin::test {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence that `lead` starts and the payload bits of the lead byte, or 0 for a
// byte that cannot start one.
size_t SequenceLength(unsigned char lead, char32_t& bits) {
  if (lead < 0x80) {
    bits = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    bits = lead & 0x1F;
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    bits = lead & 0x0F;
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    bits = lead & 0x07;
    return 4;
  }
  return 0;
}

// Decodes the character at `at` and moves past it; a malformed sequence gives U+FFFD and moves
// past its first byte only.
char32_t NextCharacter(std::string_view utf8, size_t& at) {
  char32_t code = 0;
  const size_t length = SequenceLength(static_cast<unsigned char>(utf8[at]), code);
  if (length == 0 || at + length > utf8.size()) {
    ++at;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    code = (code << 6) | (next & 0x3F);
  }
  at += length;
  return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? kReplacement : code;
}

std::u16string Utf16From(std::string_view utf8) {
  std::u16string text;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCharacter(utf8, at);
    if (code < 0x10000) {
      text += static_cast<char16_t>(code);
      continue;
    }
    text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  }
  return text;
}

}  // namespace

void PutField(char16_t* field, size_t capacity, std::u16string_view text) {
  if (capacity == 0) {
    return;
  }
  const size_t count = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), count, field);
  field[count] = u'\0';
}

void PutField(char16_t* field, size_t capacity, std::string_view utf8) { PutField(field, capacity, Utf16From(utf8)); }

}  // namespace orrin::test
