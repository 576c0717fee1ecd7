/*
 * Builds, parses and searches for the token header line, all keyed on the exact prefix
 * kTokenHeaderPrefix.
 */
#include "net/TokenHeader.h"

namespace orrin::net {

std::string TokenHeaderLine(std::string_view value) {
  if (value.empty()) {
    return {};
  }
  std::string line(kTokenHeaderPrefix);
  line += value;
  return line;
}

std::optional<std::string> TokenValueOfLine(std::string_view line) {
  if (!line.starts_with(kTokenHeaderPrefix)) {
    return std::nullopt;
  }
  return std::string(line.substr(kTokenHeaderPrefix.size()));
}

std::optional<std::string> FindTokenValue(std::string_view responseHeaders) {
  // The leading line feed ties a match to the start of a line, so the prefix on the very first
  // line of the text is not found.
  const std::string marker = "\n" + std::string(kTokenHeaderPrefix);
  const size_t found = responseHeaders.find(marker);
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t start = found + marker.size();
  // With no CR LF after it, the value runs to the end of the text.
  const size_t end = responseHeaders.find("\r\n", start);
  return std::string(
      responseHeaders.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace orrin::net
