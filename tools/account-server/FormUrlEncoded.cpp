/*
 * Splits form bodies into decoded name/value pairs and percent-encodes text. ParseUrlEncoded cuts
 * the body at each "&" and the first "=", running both sides through Decode, while UrlEncode
 * escapes byte by byte using IsUnreserved.
 */
#include "FormUrlEncoded.h"

namespace orrin::accountserver {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
      continue;
    }
    // A "%" needs two more characters and both must be hex digits; "%2" at the end or "%zz" fails
    // the test and the "%" is copied as it is.
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) {
      decoded += text[i];
      continue;
    }
    // Example: "%20" gives 2 * 16 + 0 = 32, a blank; i then skips both digits.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

FieldList ParseUrlEncoded(std::string_view body) {
  FieldList fields;
  while (!body.empty()) {
    const size_t end = body.find('&');
    const std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    // Empty pairs from "a&&b" or a trailing "&" are skipped, not returned as empty names.
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    // A pair without "=" gives an empty value; both name and value turn "+" into a blank.
    fields.emplace_back(Decode(pair.substr(0, equals)),
                        equals == std::string_view::npos ? std::string() : Decode(pair.substr(equals + 1)));
  }
  return fields;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // The unsigned byte keeps the shift from working on a negative char; 0xE4 becomes "%E4".
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(c)) {
      encoded += c;
      continue;
    }
    encoded += '%';
    encoded += kDigits[byte >> 4];
    encoded += kDigits[byte & 0x0F];
  }
  return encoded;
}

}  // namespace orrin::accountserver
