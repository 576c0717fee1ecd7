/*
 * Looks up a request's form fields and login token by scanning lists in order: field names must
 * match exactly, and the token header is matched without regard to letter case.
 */
#include "ApiRequest.h"

#include <algorithm>
#include <cctype>

namespace orrin::accountserver {
namespace {

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  // The four-iterator std::equal also compares lengths, so "Authorization" matches but
  // "authorizations" does not; the cast keeps tolower defined for bytes above 127.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

bool IsTokenHeader(std::string_view name) { return EqualsIgnoringCase(name, "authorization"); }

std::optional<std::string_view> ApiRequest::Field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    // With duplicate names the first wins; the view points into fields and stays valid only as
    // long as the request.
    if (fieldName == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string_view> ApiRequest::Token() const {
  for (const auto& [headerName, value] : headers) {
    if (IsTokenHeader(headerName)) return value;
  }
  return std::nullopt;
}

}  // namespace orrin::accountserver
