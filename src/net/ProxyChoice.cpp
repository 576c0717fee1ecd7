/*
 * Decides, per exchange, which proxy libcurl uses and applies it to a handle. Settings come from
 * the session or, failing that, the stored values of an IProxySource; the entry matching the
 * target scheme is preferred, the scheme in its text may override the kind, and a loopback host or
 * one covered by the bypass list gets no proxy. ApplyProxyForUrl then sets the type, the proxy
 * text and an empty no-proxy list so that libcurl applies exactly this choice.
 */
#include "net/ProxyChoice.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/AsciiCase.h"

namespace orrin::net {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};

std::string WithoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return std::string(host.substr(1, host.size() - 2));
  }
  return std::string(host);
}

// Expects a lower-case host without brackets, as BypassesProxy passes it; any 127.x.x.x address
// counts, found from the top octet, and for IPv6 only ::1.
bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host.ends_with(".localhost")) {
    return true;
  }
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

// True when the bypass entry names `host` or a domain above it.
bool EntryCovers(std::string_view entry, const std::string& host) {
  if (entry == "*") {
    return true;
  }
  // Leading '*' and '.' are stripped, so "*.corp.lan", ".corp.lan" and "corp.lan" all cover
  // corp.lan and its subdomains.
  while (!entry.empty() && (entry.front() == '*' || entry.front() == '.')) {
    entry.remove_prefix(1);
  }
  const std::string name = WithoutBrackets(platform::ToAsciiLower(entry));
  if (name.empty()) {
    return false;
  }
  if (host == name) {
    return true;
  }
  // The dot check keeps "xcorp.lan" out: for host "a.corp.lan" and name "corp.lan" the character
  // at index 1 must be '.'.
  return host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.';
}

bool ListCovers(std::string_view list, const std::string& host) {
  constexpr std::string_view kSeparators = ",; \t";
  size_t from = 0;
  while (from < list.size()) {
    // A missing separator gives npos, clamped to the list's end; runs of separators give empty
    // entries, skipped by end > from.
    const size_t end = std::min(list.find_first_of(kSeparators, from), list.size());
    if (end > from && EntryCovers(list.substr(from, end - from), host)) {
      return true;
    }
    from = end + 1;
  }
  return false;
}

// The choice for the proxy text of an entry of kind `entryKind`, read with the text's own scheme.
ProxyChoice ChoiceFor(ProxyKind entryKind, const std::string& text) {
  const size_t separator = text.find("://");
  if (separator == std::string::npos) {
    return {entryKind, text};
  }
  const std::string scheme = platform::ToAsciiLower(std::string_view(text).substr(0, separator));
  const std::string hostAndPort = text.substr(separator + 3);
  if (scheme == "http") {
    return {ProxyKind::Http, hostAndPort};
  }
  if (scheme == "https") {
    return {ProxyKind::Https, hostAndPort};
  }
  if (scheme == "socks5") {
    return {ProxyKind::Socks, hostAndPort};
  }
  if (scheme.starts_with("socks")) {
    return {ProxyKind::Socks, text};
  }
  return {entryKind, text};
}

ProxySettings ReadSettings(const IProxySource& source) {
  ProxySettings settings = source.ReadSessionSettings();
  // A session naming only a SOCKS proxy also falls back to the stored settings.
  if (settings.httpProxy.empty() && settings.httpsProxy.empty()) {
    settings = source.ReadStoredSettings();
  }
  return settings;
}

}  // namespace

bool BypassesProxy(std::string_view host, std::string_view bypassList) {
  const std::string name = WithoutBrackets(platform::ToAsciiLower(host));
  return IsLoopback(name) || ListCovers(bypassList, name);
}

ProxyChoice ChooseProxy(const IProxySource& source, std::string_view host, TargetScheme scheme) {
  const ProxySettings settings = ReadSettings(source);
  if (!settings.enabled) {
    return {};
  }
  // The entry of the exchange's own scheme first: with both set, an https address must not go
  // through the proxy meant for plain HTTP (which may not reach the outside at all).
  const bool secure = scheme == TargetScheme::Https;
  const std::string& ownEntry = secure ? settings.httpsProxy : settings.httpProxy;
  const std::string& otherEntry = secure ? settings.httpProxy : settings.httpsProxy;
  const ProxyKind ownKind = secure ? ProxyKind::Https : ProxyKind::Http;
  const ProxyKind otherKind = secure ? ProxyKind::Http : ProxyKind::Https;
  ProxyChoice choice;
  if (!ownEntry.empty()) {
    choice = ChoiceFor(ownKind, ownEntry);
  } else if (!otherEntry.empty()) {
    choice = ChoiceFor(otherKind, otherEntry);
  } else if (!settings.socksProxy.empty()) {
    choice = ChoiceFor(ProxyKind::Socks, settings.socksProxy);
  }
  // The bypass list is read only when a proxy was chosen.
  if (choice.kind != ProxyKind::None && BypassesProxy(host, source.BypassList())) {
    return {};
  }
  return choice;
}

ProxyChoice ChooseProxyForUrl(const IProxySource& source, const std::string& url) {
  return ChooseProxy(source, UrlHost(url), UrlScheme(url));
}

long CurlProxyType(ProxyKind kind) {
  switch (kind) {
    case ProxyKind::Https:
      return CURLPROXY_HTTPS;
    case ProxyKind::Socks:
      return CURLPROXY_SOCKS5;
    case ProxyKind::Http:
    case ProxyKind::None:
      break;
  }
  // None also lands here, but ApplyProxyForUrl never sets a type for None.
  return CURLPROXY_HTTP;
}

ProxyChoice ApplyProxyForUrl(CURL* handle, const IProxySource& source, const std::string& url) {
  ProxyChoice choice = ChooseProxyForUrl(source, url);
  if (choice.kind == ProxyKind::None) {
    // An empty proxy text: no proxy, and libcurl reads none from the environment either.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    return choice;
  }
  curl_easy_setopt(handle, CURLOPT_PROXYTYPE, CurlProxyType(choice.kind));
  curl_easy_setopt(handle, CURLOPT_PROXY, choice.proxy.c_str());
  // An empty no-proxy list stops libcurl from applying its own bypass list, such as one from the
  // environment, on top of this decision.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  return choice;
}

TargetScheme UrlScheme(std::string_view url) {
  return platform::StartsWithIgnoringAsciiCase(url, "http://") ? TargetScheme::Http : TargetScheme::Https;
}

std::string UrlHost(const std::string& url) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  // CURLU_DEFAULT_SCHEME lets a scheme-less text parse as https, and CURLU_NON_SUPPORT_SCHEME
  // accepts schemes this libcurl build does not handle.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                              CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return {};
  }
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return {};
  }
  // The owner frees libcurl's string after the copy below is made.
  const std::unique_ptr<char, CurlTextDeleter> owner(host);
  return std::string(host);
}

}  // namespace orrin::net
