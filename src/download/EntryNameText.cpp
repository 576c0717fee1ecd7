#include "download/EntryNameText.h"

#include <iconv.h>

#include <memory>
#include <type_traits>

namespace orrin::download {

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the continuation bytes of a sequence are in range: no overlong forms, no UTF-16
// surrogates, nothing above U+10FFFF.
bool ContinuationValid(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  const auto second = static_cast<unsigned char>(sequence[1]);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return false;
  }
  for (const char byte : sequence.substr(1)) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      return false;
    }
  }
  return true;
}

struct IconvCloser {
  void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using IconvPtr = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

std::optional<std::string> FromCodePage936(std::string_view raw) {
  const iconv_t opened = iconv_open("UTF-8", "CP936");
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  const IconvPtr converter(opened);
  // A character of code page 936 is one or two bytes and becomes at most three bytes of UTF-8 (the
  // single byte 0x80 is the euro sign).
  std::string input(raw);
  std::string output(raw.size() * 3 + 4, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = output.data();
  size_t outLeft = output.size();
  if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      iconv(converter.get(), nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;  // an invalid or incomplete sequence: the name cannot be read whole
  }
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t position = 0;
  while (position < text.size()) {
    const size_t length = SequenceLength(static_cast<unsigned char>(text[position]));
    if (length == 0 || position + length > text.size()) {
      return false;
    }
    if (length > 1 && !ContinuationValid(text.substr(position, length))) {
      return false;
    }
    position += length;
  }
  return true;
}

std::optional<std::string> EntryNameToUtf8(std::string_view raw) {
  if (IsValidUtf8(raw)) {
    return std::string(raw);
  }
  return FromCodePage936(raw);
}

}  // namespace orrin::download
