#include "net/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace orrin::net {
namespace {

// EVP_DecodeBlock skips blanks, tolerates "=" in the middle and keeps the padding's zero bytes in
// its count, so the text is checked here first and the padding taken off afterwards.
[[nodiscard]] bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Number of "=" at the end of a well-formed text, or nullopt when the text is not well formed.
[[nodiscard]] std::optional<size_t> CheckedPadding(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  const size_t letters = text.find_last_not_of('=') + 1;  // npos + 1 == 0 for all-"=" text
  const size_t padding = text.size() - letters;
  if (padding > 2 || !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(letters), IsBase64Letter)) {
    return std::nullopt;
  }
  return padding;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) {
    return {};
  }
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // + 1 for the NUL OpenSSL writes
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(std::max(written, 0)));
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  const std::optional<size_t> padding = CheckedPadding(text);
  if (!padding || text.size() > static_cast<size_t>(INT_MAX)) {
    return std::nullopt;
  }
  if (text.empty()) {
    return std::string{};
  }
  std::string bytes(text.size() / 4 * 3, '\0');
  const int decoded =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0 || static_cast<size_t>(decoded) != bytes.size()) {
    return std::nullopt;
  }
  bytes.resize(bytes.size() - *padding);
  return bytes;
}

}  // namespace orrin::net
