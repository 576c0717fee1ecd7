/*
 * Reads wide-character layout attribute values as integers, booleans, rectangles, sizes and 32-bit
 * colours, giving nothing when a value is malformed. Every reader first passes the value through
 * Ascii, which rejects any character above 0x7F and trims spaces and tabs at both ends. ParseRect
 * and ParseSize split the value on commas and read each piece with ParseInt, so each piece is
 * trimmed on its own: " 1, 2 " gives a width of 1 and a height of 2.
 */
#include "kit/AttributeValues.h"

#include <charconv>
#include <string>
#include <vector>

namespace orrin::kit {

namespace {

// Attribute values of interest are ASCII; anything else makes the value malformed.
std::optional<std::string> Ascii(std::wstring_view value) {
  std::string text;
  text.reserve(value.size());
  for (wchar_t c : value) {
    if (static_cast<uint32_t>(c) > 0x7F) {
      return std::nullopt;
    }
    text.push_back(static_cast<char>(c));
  }
  // Trims spaces and tabs only; an all-blank value becomes empty text, which ParseInt and
  // ParseColor then reject and ParseBool matches to nothing.
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Splits at every comma and needs exactly `count` pieces, each a valid integer. "0,0,10,20" with a
// count of 4 gives {0,0,10,20}. "1,,2,3" fails on its empty piece, and "1,2,3" fails the count.
std::optional<std::vector<int>> ParseInts(std::wstring_view value, size_t count) {
  std::vector<int> numbers;
  for (size_t start = 0;;) {
    const size_t comma = value.find(L',', start);
    // With no comma left, npos makes the piece run to the end of the value.
    const auto number = ParseInt(value.substr(start, comma == std::wstring_view::npos ? value.npos : comma - start));
    if (!number) {
      return std::nullopt;
    }
    numbers.push_back(*number);
    if (comma == std::wstring_view::npos) {
      break;
    }
    start = comma + 1;
  }
  if (numbers.size() != count) {
    return std::nullopt;
  }
  return numbers;
}

}  // namespace

std::optional<int> ParseInt(std::wstring_view value) {
  const auto text = Ascii(value);
  if (!text || text->empty()) {
    return std::nullopt;
  }
  int number = 0;
  const char* end = text->data() + text->size();
  // from_chars takes a leading '-' but not '+'. A value outside int's range reports
  // result_out_of_range, and a short read ("12px" stops at 'p') leaves ptr before end; both give
  // nothing.
  const auto [ptr, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc{} || ptr != end) {
    return std::nullopt;
  }
  return number;
}

std::optional<bool> ParseBool(std::wstring_view value) {
  const auto text = Ascii(value);
  if (!text) {
    return std::nullopt;
  }
  // Only these exact spellings are accepted; "yes" or "tRue" give nothing.
  if (*text == "true" || *text == "TRUE" || *text == "True" || *text == "1") {
    return true;
  }
  if (*text == "false" || *text == "FALSE" || *text == "False" || *text == "0") {
    return false;
  }
  return std::nullopt;
}

std::optional<RECT> ParseRect(std::wstring_view value) {
  const auto numbers = ParseInts(value, 4);
  if (!numbers) {
    return std::nullopt;
  }
  return RECT{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

std::optional<SIZE> ParseSize(std::wstring_view value) {
  const auto numbers = ParseInts(value, 2);
  if (!numbers) {
    return std::nullopt;
  }
  return SIZE{(*numbers)[0], (*numbers)[1]};
}

std::optional<uint32_t> ParseColor(std::wstring_view value) {
  auto text = Ascii(value);
  if (!text) {
    return std::nullopt;
  }
  std::string_view digits = *text;
  if (digits.starts_with('#')) {
    digits.remove_prefix(1);
  } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  // More than eight hex digits cannot fit in 32 bits.
  if (digits.empty() || digits.size() > 8) {
    return std::nullopt;
  }
  uint32_t color = 0;
  const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), color, 16);
  if (error != std::errc{} || ptr != digits.data() + digits.size()) {
    return std::nullopt;
  }
  // Six digits after '#' mean an opaque colour: "#336699" reads as 0x00336699 and becomes
  // 0xFF336699. "0x336699" keeps 0x00336699, and "#80336699" keeps its own alpha.
  if (digits.size() == 6 && text->starts_with('#')) {
    color |= 0xFF000000u;
  }
  return color;
}

}  // namespace orrin::kit
