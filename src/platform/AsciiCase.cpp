/*
 * Applies the single-character ASCII case mappings from the header across whole strings and
 * compares strings through them, so no result depends on the process locale.
 */
#include "platform/AsciiCase.h"

#include <algorithm>

namespace orrin::platform {

std::string ToAsciiLower(std::string_view text) {
  std::string lower(text);
  // The lambda picks the char overload, because the overloaded name alone cannot be passed to
  // std::transform.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return ToAsciiLower(c); });
  return lower;
}

std::string ToAsciiUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return ToAsciiUpper(c); });
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToAsciiLower(x) == ToAsciiLower(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace orrin::platform
