#pragma once
// The origin of a page address, as a browser compares origins: "scheme://host:port" with the
// scheme and host in lower case, the user name and password left out and the scheme's default
// port written out (80 for http, 443 for https), so "https://Example.com/a" and
// "https://example.com:443/b" have the same origin. An address without a host (about:blank, data:,
// a relative address) and the serialised opaque origin "null" have none: the empty text, which
// SamePageOrigin never takes as a match.
//
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace orrin::kit {

// `address`'s origin, or empty when it has none.
[[nodiscard]] std::string PageOriginOf(std::string_view address);

// True when both addresses have an origin and it is the same.
[[nodiscard]] bool SamePageOrigin(std::string_view first, std::string_view second);

}  // namespace orrin::kit
