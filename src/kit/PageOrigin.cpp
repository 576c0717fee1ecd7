/*
 * Reduces a page address to a comparable origin text. The scheme is checked and lower-cased, and
 * the authority is cut before any path, query, fragment or backslash. Credentials are dropped, and
 * the host and port are split, handling bracketed hosts. The port is checked and normalised.
 * SamePageOrigin compares two such texts and never matches on the empty one.
 */
#include "kit/PageOrigin.h"

#include <algorithm>
#include <cctype>

#include "platform/AsciiCase.h"

namespace orrin::kit {

namespace {

// A scheme must start with a letter; after that only letters, digits, '+', '-' and '.' are
// allowed.
bool IsSchemeText(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
    return false;
  }
  return std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.'; });
}

// An empty result for other schemes means no port is written.
std::string DefaultPort(const std::string& scheme) {
  if (scheme == "https" || scheme == "wss") {
    return "443";
  }
  if (scheme == "http" || scheme == "ws") {
    return "80";
  }
  return {};
}

}  // namespace

std::string PageOriginOf(std::string_view address) {
  const size_t schemeEnd = address.find("://");
  // An address without "://" or with an invalid scheme has no origin.
  if (schemeEnd == std::string_view::npos || !IsSchemeText(address.substr(0, schemeEnd))) {
    return {};
  }
  const std::string scheme = platform::ToAsciiLower(address.substr(0, schemeEnd));
  std::string_view authority = address.substr(schemeEnd + 3);
  // A backslash also ends the authority, the same as '/', '?' and '#'.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  // The last '@' is used, so "a@b@Host" keeps only "Host".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // For a bracketed host, the colons inside the brackets are not port separators. Only ":port" or
  // nothing may follow ']'.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      return {};
    }
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      return {};
    }
    // For "[::1]:8080" the host is "[::1]" and the port is "8080"; for "[::1]" the port is empty.
    port = rest.empty() ? rest : rest.substr(1);
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // Empty ports pass the digit check.
  if (host.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return {};
  }
  // Leading zeros are removed but one digit is kept: "0443" becomes "443" and "000" becomes "0".
  while (port.size() > 1 && port.front() == '0') {
    port.remove_prefix(1);
  }
  const std::string portText = port.empty() ? DefaultPort(scheme) : std::string(port);
  return scheme + "://" + platform::ToAsciiLower(host) + (portText.empty() ? "" : ":" + portText);
}

bool SamePageOrigin(std::string_view first, std::string_view second) {
  const std::string origin = PageOriginOf(first);
  // An empty origin never matches, not even another empty one.
  return !origin.empty() && origin == PageOriginOf(second);
}

}  // namespace orrin::kit
