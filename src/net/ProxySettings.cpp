/*
 * Turns Windows-style proxy list texts into ProxySettings, picking each scheme's entry by
 * searching for "scheme=" and reading up to the next ';'.
 */
#include "net/ProxySettings.h"

namespace orrin::net {

namespace {

// The scheme names as they appear before '=' in a list; MemberFor maps each to its member.
constexpr std::string_view kSchemes[] = {"http", "https", "socks"};

// The text up to, not including, the first ';' at or after `from`.
std::string EntryFrom(std::string_view text, size_t from) {
  const size_t end = text.find(';', from);
  // Example: in "http=p1:80;https=p2:443" the https entry starts at 17 and, with no later ';',
  // runs to the end: "p2:443".
  return std::string(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

bool HasEntryFor(std::string_view text, std::string_view scheme) {
  return text.find(std::string(scheme) + "=") != std::string_view::npos;
}

std::string& MemberFor(ProxySettings& settings, std::string_view scheme) {
  if (scheme == "http") {
    return settings.httpProxy;
  }
  if (scheme == "https") {
    return settings.httpsProxy;
  }
  // Any name other than http and https selects socksProxy.
  return settings.socksProxy;
}

}  // namespace

std::string PickProxy(std::string_view text, std::string_view scheme) {
  if (text.empty()) {
    return {};
  }
  if (scheme.empty()) {
    return EntryFrom(text, 0);
  }
  const std::string key = std::string(scheme) + "=";
  const size_t at = text.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  return EntryFrom(text, at + key.size());
}

ProxySettings SettingsFromProxyList(bool proxyAccess, std::string_view proxyList) {
  ProxySettings settings;
  settings.enabled = proxyAccess;
  for (const std::string_view scheme : kSchemes) {
    MemberFor(settings, scheme) = PickProxy(proxyList, scheme);
  }
  return settings;
}

ProxySettings SettingsFromProxyServer(bool enabled, std::string_view proxyServer) {
  ProxySettings settings;
  settings.enabled = enabled;
  bool anyEntry = false;
  for (const std::string_view scheme : kSchemes) {
    if (HasEntryFor(proxyServer, scheme)) {
      MemberFor(settings, scheme) = PickProxy(proxyServer, scheme);
      anyEntry = true;
    }
  }
  if (!anyEntry) {
    // Example: "proxy:8080" has no "scheme=" entry, so HTTP and HTTPS both get "proxy:8080" while
    // socksProxy stays empty.
    settings.httpProxy = PickProxy(proxyServer, "");
    settings.httpsProxy = settings.httpProxy;
  }
  return settings;
}

}  // namespace orrin::net
