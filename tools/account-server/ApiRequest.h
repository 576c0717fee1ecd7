#pragma once

// What an API endpoint sees of a request: its form fields in body order and its headers in arrival
// order. The envelope (POST, the common fields) has been checked before an endpoint runs.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrin::accountserver {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// True for the header that carries the login token, "authorization" in any letter case.
[[nodiscard]] bool IsTokenHeader(std::string_view name);

struct ApiRequest {
  std::string path;
  FieldList fields;
  FieldList headers;

  // The value of the first form field with that name.
  [[nodiscard]] std::optional<std::string_view> Field(std::string_view name) const;
  // The login token the client sent in its "authorization" header (name compared without case).
  [[nodiscard]] std::optional<std::string_view> Token() const;
};

}  // namespace orrin::accountserver
