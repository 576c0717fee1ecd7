#pragma once
// The system's proxy configuration as the transport reads it, and the rules that turn the
// settings' texts into it.
//
// Proxy lists use the Windows Internet-settings form: either "scheme=host:port" entries joined by
// ';' ("http=p1:80;https=p2:443;socks=s:1080") or one plain "host:port" for every scheme.

#include <string>
#include <string_view>

namespace orrin::net {

// The proxy applied to an exchange. The values are part of the design: 1, 2 and 3 map to
// libcurl's CURLPROXY_HTTP, CURLPROXY_HTTPS and CURLPROXY_SOCKS5.
enum class ProxyKind { None = 0, Http = 1, Https = 2, Socks = 3 };

struct ProxySettings {
  bool enabled = false;
  // Each a host-and-port text exactly as the settings give it; empty when not configured.
  std::string httpProxy;
  std::string httpsProxy;
  std::string socksProxy;
};

// The entry for `scheme` in a proxy list: the text after the first "scheme=" up to the next ';'.
// With an empty scheme, the list's text up to its first ';'. Empty when the text is empty or has
// no entry for the scheme.
[[nodiscard]] std::string PickProxy(std::string_view text, std::string_view scheme);

// Settings from a session-wide proxy query: `proxyAccess` tells whether the access type is "through
// a proxy"; each member is the list's entry for its scheme, so a plain list without "scheme="
// entries yields no proxy at all.
[[nodiscard]] ProxySettings SettingsFromProxyList(bool proxyAccess, std::string_view proxyList);

// Settings from the user's stored values (an enable flag and a proxy server text): each
// "http=", "https=" and "socks=" entry present fills its member; a text with none of them names
// one proxy for HTTP and HTTPS alike.
[[nodiscard]] ProxySettings SettingsFromProxyServer(bool enabled, std::string_view proxyServer);

}  // namespace orrin::net
