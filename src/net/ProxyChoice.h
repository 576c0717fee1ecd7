#pragma once
// The decision which proxy, if any, one exchange goes through.

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "net/IProxySource.h"
#include "net/ProxySettings.h"

namespace orrin::net {

// The scheme of the address an exchange goes to; an address without one is requested over HTTPS.
enum class TargetScheme { Http, Https };

struct ProxyChoice {
  ProxyKind kind = ProxyKind::None;
  std::string proxy;  // the proxy text handed to libcurl; empty when kind is None
};

// The proxy for an exchange with `host` over `scheme`:
//  1. the session settings; when they name neither an HTTP nor an HTTPS proxy, the stored settings
//     replace them entirely (their enable flag included);
//  2. disabled settings mean no proxy;
//  3. otherwise the first non-empty of: the entry of the exchange's own scheme (the HTTPS proxy for
//     an https address, the HTTP proxy for an http one), the other of the two, then the SOCKS
//     proxy. An https address therefore goes through https_proxy even when http_proxy is also
//     set, as curl and the other tools of the system do, while a lone proxy of either entry still
//     serves both schemes. The kind is that of the entry taken - unless the text names its
//     protocol with a scheme: "http://", "https://" and "socks5://" set the kind and are removed,
//     leaving host:port; the other SOCKS schemes (socks4://, socks4a://, socks5h://, socks://)
//     make the kind Socks and stay in the text, where libcurl reads the exact SOCKS variant from
//     them;
//  4. a loopback host, or one on the source's bypass list, goes without a proxy whatever the above.
[[nodiscard]] ProxyChoice ChooseProxy(const IProxySource& source, std::string_view host, TargetScheme scheme);

// ChooseProxy for the host and scheme of `url` (read as HTTPS when it has no scheme). Every exchange
// of the process - API calls, the package's size probe and download, the statistics - chooses
// through this one function.
[[nodiscard]] ProxyChoice ChooseProxyForUrl(const IProxySource& source, const std::string& url);

// Chooses the proxy for `url` (ChooseProxyForUrl) and sets it on `handle`: its type and text, and
// no bypass list of libcurl's own (the bypass decision has been made); with no proxy, a direct
// connection whatever the environment names. Returns the choice applied.
ProxyChoice ApplyProxyForUrl(CURL* handle, const IProxySource& source, const std::string& url);

// The libcurl proxy type for `kind` (CURLPROXY_HTTP for None).
[[nodiscard]] long CurlProxyType(ProxyKind kind);

// True when `host` is reached without a proxy: a loopback name or address (localhost, 127.0.0.0/8,
// ::1) or a host covered by `bypassList` (see IProxySource::BypassList). `host` may carry IPv6
// brackets; letter case does not matter.
[[nodiscard]] bool BypassesProxy(std::string_view host, std::string_view bypassList);

// The host part of `url` ("127.0.0.1" for "127.0.0.1:8443/test"); a URL without a scheme is read
// as HTTPS. Empty when the URL cannot be parsed.
[[nodiscard]] std::string UrlHost(const std::string& url);

// Http only for an address that starts with "http://" (in any case); everything else, an address
// without a scheme included, is requested over HTTPS.
[[nodiscard]] TargetScheme UrlScheme(std::string_view url);

}  // namespace orrin::net
