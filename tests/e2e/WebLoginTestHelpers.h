#pragma once
// What the web login tests share: the heap buffer that a switch to a web window carries (the
// window takes it over and frees it), and a recorded request's header by name.

#include <strings.h>

#include <cstring>
#include <string>

#include "AccountServer.h"
#include "kit/WindowTypes.h"

namespace orrin::ui::e2e {

inline kit::LPARAM AddressBuffer(const std::string& address) {
  auto* buffer = new char[256]{};
  std::strncpy(buffer, address.c_str(), 255);
  return reinterpret_cast<kit::LPARAM>(buffer);
}

inline std::string HeaderOf(const accountserver::RecordedRequest& request, const std::string& name) {
  for (const auto& [header, value] : request.headers) {
    if (strcasecmp(header.c_str(), name.c_str()) == 0) {
      return value;
    }
  }
  return {};
}

}  // namespace orrin::ui::e2e
