/*
 * Proxy settings are built from environment variables. Each variable is tried in lower case first,
 * then in upper case when empty, and is trimmed. The http, https and all proxy values merge into
 * one semicolon-separated list of scheme=value entries. Both settings readers build the same list
 * and differ only in which shared converter receives it, and a test can supply its own lookup.
 */
#include "net/EnvironmentProxySource.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/AsciiCase.h"

namespace orrin::net {

namespace {

// An all-whitespace value trims to empty, so a blank lower-case variable falls back to its
// upper-case form.
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The scheme of a proxy text in lower case ("http" for "http://p:80"); empty without "://".
std::string SchemeOf(std::string_view text) {
  const size_t separator = text.find("://");
  return separator == std::string_view::npos ? std::string() : platform::ToAsciiLower(text.substr(0, separator));
}

// This matches socks, socks4, socks5h and any other scheme beginning with "socks".
bool IsSocksScheme(std::string_view scheme) { return scheme.starts_with("socks"); }

void AppendEntry(std::string& list, std::string_view scheme, const std::string& value) {
  if (value.empty()) {
    return;
  }
  if (!list.empty()) {
    list += ';';
  }
  list += std::string(scheme) + "=" + value;
}

std::string ReadProcessVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

EnvironmentProxySource::EnvironmentProxySource() : lookup_(ReadProcessVariable) {}

EnvironmentProxySource::EnvironmentProxySource(Lookup lookup) : lookup_(std::move(lookup)) {}

std::string EnvironmentProxySource::Variable(const std::string& lowerCaseName) const {
  std::string value = Trim(lookup_(lowerCaseName));
  if (value.empty()) {
    value = Trim(lookup_(platform::ToAsciiUpper(lowerCaseName)));
  }
  return value;
}

std::string EnvironmentProxySource::ProxyList() const {
  std::string http = Variable("http_proxy");
  std::string https = Variable("https_proxy");
  std::string socks;
  const std::string all = Variable("all_proxy");
  // A socks all_proxy becomes only the socks entry. Any other all_proxy fills only the empty
  // slots: http_proxy "a:1" with all_proxy "b:2" gives "http=a:1;https=b:2".
  if (IsSocksScheme(SchemeOf(all))) {
    socks = all;
  } else if (!all.empty()) {
    http = http.empty() ? all : http;
    https = https.empty() ? all : https;
  }

  std::string list;
  AppendEntry(list, "http", http);
  AppendEntry(list, "https", https);
  AppendEntry(list, "socks", socks);
  return list;
}

ProxySettings EnvironmentProxySource::ReadSessionSettings() const {
  const std::string list = ProxyList();
  return SettingsFromProxyList(!list.empty(), list);
}

ProxySettings EnvironmentProxySource::ReadStoredSettings() const {
  const std::string list = ProxyList();
  return SettingsFromProxyServer(!list.empty(), list);
}

std::string EnvironmentProxySource::BypassList() const { return Variable("no_proxy"); }

std::shared_ptr<const IProxySource> DefaultProxySource() {
  // The source is created once and shared by every caller. The environment is still read on each
  // ProxyList call.
  static const std::shared_ptr<const IProxySource> source = std::make_shared<EnvironmentProxySource>();
  return source;
}

}  // namespace orrin::net
