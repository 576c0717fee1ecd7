#pragma once
// The decision which proxy, if any, one exchange goes through.

#include <string>
#include <string_view>

#include "net/IProxySource.h"
#include "net/ProxySettings.h"

namespace orrin::net {

struct ProxyChoice {
  ProxyKind kind = ProxyKind::None;
  std::string proxy;  // the proxy text handed to libcurl; empty when kind is None
};

// The proxy for an exchange with `host`:
//  1. the session settings; when they name neither an HTTP nor an HTTPS proxy, the stored settings
//     replace them entirely (their enable flag included);
//  2. disabled settings mean no proxy;
//  3. otherwise the first non-empty of the HTTP, HTTPS and SOCKS proxy, in this order, whose kind
//     is that of its entry - unless the text names its protocol with a scheme: "http://",
//     "https://" and "socks5://" set the kind and are removed, leaving host:port; the other SOCKS
//     schemes (socks4://, socks4a://, socks5h://, socks://) make the kind Socks and stay in the
//     text, where libcurl reads the exact SOCKS variant from them;
//  4. a loopback host, or one on the source's bypass list, goes without a proxy whatever the above.
[[nodiscard]] ProxyChoice ChooseProxy(const IProxySource& source, std::string_view host);

// True when `host` is reached without a proxy: a loopback name or address (localhost, 127.0.0.0/8,
// ::1) or a host covered by `bypassList` (see IProxySource::BypassList). `host` may carry IPv6
// brackets; letter case does not matter.
[[nodiscard]] bool BypassesProxy(std::string_view host, std::string_view bypassList);

// The host part of `url` ("127.0.0.1" for "127.0.0.1:8443/test"); a URL without a scheme is read
// as HTTPS. Empty when the URL cannot be parsed.
[[nodiscard]] std::string UrlHost(const std::string& url);

}  // namespace orrin::net
