/*
 * Converts between UTF-8, UTF-16 and wide (UTF-32) text through ICU, each conversion measuring its
 * output first and then filling a buffer of that size. Wide text and UTF-8 meet only through
 * UTF-16. Also reads and writes NUL-terminated fixed-size UTF-16 fields and cuts UTF-8 text on a
 * character boundary.
 */
#include "base/Text.h"

#include <unicode/ustring.h>

#include <algorithm>

namespace orrin::base {

namespace {

// The casts below reinterpret char16_t and wchar_t buffers as ICU's UChar and UChar32, which holds
// only where the sizes match.
static_assert(sizeof(UChar) == sizeof(char16_t));
static_assert(sizeof(UChar32) == sizeof(wchar_t));

const UChar* AsUChar(const char16_t* text) { return reinterpret_cast<const UChar*>(text); }
UChar* AsUChar(char16_t* text) { return reinterpret_cast<UChar*>(text); }

// Runs an ICU conversion twice: once to learn the size, once into a buffer of that size.
template <typename Out, typename Convert>
Out Convert2Pass(Convert convert) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  convert(nullptr, 0, &length, &status);
  // With capacity 0, a non-empty result reports U_BUFFER_OVERFLOW_ERROR, which is expected; any
  // other failure, such as an invalid sequence, gives an empty result.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
    return {};
  }
  // Exactly `length` units leaves ICU no room for a NUL, which it reports as a warning, not a
  // failure, so the second call still succeeds.
  Out out(static_cast<size_t>(length), typename Out::value_type{});
  status = U_ZERO_ERROR;
  convert(out.data(), length, &length, &status);
  if (U_FAILURE(status)) {
    return {};
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  if (text.empty()) {
    return {};
  }
  return Convert2Pass<std::string>([&](char* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
    u_strToUTF8(dest, capacity, length, AsUChar(text.data()), static_cast<int32_t>(text.size()), status);
  });
}

std::u16string Utf8ToUtf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  return Convert2Pass<std::u16string>([&](char16_t* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
    u_strFromUTF8(AsUChar(dest), capacity, length, text.data(), static_cast<int32_t>(text.size()), status);
  });
}

std::wstring Utf16ToWide(std::u16string_view text) {
  if (text.empty()) {
    return {};
  }
  return Convert2Pass<std::wstring>([&](wchar_t* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
    u_strToUTF32(reinterpret_cast<UChar32*>(dest), capacity, length, AsUChar(text.data()),
                 static_cast<int32_t>(text.size()), status);
  });
}

std::u16string WideToUtf16(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  return Convert2Pass<std::u16string>([&](char16_t* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
    u_strFromUTF32(AsUChar(dest), capacity, length, reinterpret_cast<const UChar32*>(text.data()),
                   static_cast<int32_t>(text.size()), status);
  });
}

std::wstring Utf8ToWide(std::string_view text) { return Utf16ToWide(Utf8ToUtf16(text)); }

std::string WideToUtf8(std::wstring_view text) { return Utf16ToUtf8(WideToUtf16(text)); }

std::u16string FromFixedField(const char16_t* field, size_t capacity) {
  const char16_t* end = std::find(field, field + capacity, u'\0');
  return std::u16string(field, end);
}

void CopyToFixedField(char16_t* field, size_t capacity, std::u16string_view text, size_t maxUnits) {
  if (capacity == 0) {
    return;
  }
  // Example: capacity 8, maxUnits 32 and a text of 10 units copy 7 units and put the NUL at index
  // 7.
  const size_t count = std::min({text.size(), maxUnits, capacity - 1});
  std::copy_n(text.data(), count, field);
  field[count] = u'\0';
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) {
    return std::string(text);
  }
  // Example: "ab" followed by the three bytes of "€", maxBytes 3: text[3] is a continuation byte,
  // so cut steps back to 2 and "ab" is returned.
  size_t cut = maxBytes;
  // Step back over continuation bytes (10xxxxxx) so the cut lands on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return std::string(text.substr(0, cut));
}

}  // namespace orrin::base
