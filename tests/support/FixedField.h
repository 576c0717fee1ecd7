#pragma once
// Fills the fixed UTF-16 fields of the SDK's boundary records (configuration, order, statistics)
// as a game does: the text cut to leave room for the terminator, which is always written. The
// text is given as UTF-8 or as UTF-16. Needs nothing of the SDK, so that programs which load the
// library as a game does may use it too. Stateless; any thread.

#include <cstddef>
#include <string_view>

namespace orrin::test {

void PutField(char16_t* field, size_t capacity, std::u16string_view text);
// UTF-8 text, decoded first; a malformed sequence becomes U+FFFD.
void PutField(char16_t* field, size_t capacity, std::string_view utf8);

template <size_t Capacity>
void PutField(char16_t (&field)[Capacity], std::u16string_view text) {
  PutField(field, Capacity, text);
}

template <size_t Capacity>
void PutField(char16_t (&field)[Capacity], std::string_view utf8) {
  PutField(field, Capacity, utf8);
}

}  // namespace orrin::test
