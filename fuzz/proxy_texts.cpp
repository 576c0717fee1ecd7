// Proxy texts from the system (the session-wide proxy list, the user's stored proxy server, the
// bypass list, the environment's proxy variables) and the host of a request's URL, as the
// transport turns them into the proxy of one exchange. The input is up to four texts separated by
// NUL bytes: proxy list, proxy server, bypass list, URL.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzCheck.h"
#include "net/IProxySource.h"
#include "net/ProxyChoice.h"
#include "net/ProxySettings.h"

namespace {

class FixedProxySource final : public orrin::net::IProxySource {
 public:
  FixedProxySource(orrin::net::ProxySettings session, orrin::net::ProxySettings stored, std::string bypass)
      : m_session(std::move(session)), m_stored(std::move(stored)), m_bypass(std::move(bypass)) {}
  [[nodiscard]] orrin::net::ProxySettings ReadSessionSettings() const override { return m_session; }
  [[nodiscard]] orrin::net::ProxySettings ReadStoredSettings() const override { return m_stored; }
  [[nodiscard]] std::string BypassList() const override { return m_bypass; }

 private:
  orrin::net::ProxySettings m_session;
  orrin::net::ProxySettings m_stored;
  std::string m_bypass;
};

constexpr std::array<std::string_view, 5> kSchemes = {"http", "https", "socks", "", "ftp"};

// Splits off the text up to the next NUL.
std::string_view Next(std::string_view& input) {
  const size_t end = input.find('\0');
  const std::string_view part = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view proxyList = Next(input);
  const std::string_view proxyServer = Next(input);
  const std::string_view bypass = Next(input);
  const std::string url(Next(input));

  for (const std::string_view scheme : kSchemes) {
    for (const std::string_view text : {proxyList, proxyServer}) {
      const std::string entry = orrin::net::PickProxy(text, scheme);
      // An entry ends at the next ';' and is a part of the text.
      ORRIN_FUZZ_CHECK(entry.find(';') == std::string::npos);
      ORRIN_FUZZ_CHECK(entry.empty() || text.find(entry) != std::string_view::npos);
    }
  }
  const bool flag = !proxyList.empty() && (static_cast<unsigned char>(proxyList.front()) & 1) != 0;
  const FixedProxySource source(orrin::net::SettingsFromProxyList(flag, proxyList),
                                orrin::net::SettingsFromProxyServer(!flag, proxyServer), std::string(bypass));
  const std::string host = orrin::net::UrlHost(url);
  for (const std::string& target : {host, url}) {
    for (const auto scheme : {orrin::net::TargetScheme::Http, orrin::net::TargetScheme::Https}) {
      const orrin::net::ProxyChoice choice = orrin::net::ChooseProxy(source, target, scheme);
      // A text that is only a scheme ("https://") leaves a kind with an empty proxy text, which
      // libcurl reads as a direct connection; no proxy kind never comes with a text.
      ORRIN_FUZZ_CHECK(choice.kind != orrin::net::ProxyKind::None || choice.proxy.empty());
      if (orrin::net::BypassesProxy(target, bypass)) {
        ORRIN_FUZZ_CHECK(choice.kind == orrin::net::ProxyKind::None);
      }
    }
  }
  // The choice for a whole address follows the same rules for the address's own host.
  const orrin::net::ProxyChoice forUrl = orrin::net::ChooseProxyForUrl(source, url);
  ORRIN_FUZZ_CHECK(forUrl.kind != orrin::net::ProxyKind::None || forUrl.proxy.empty());
  if (!host.empty() && orrin::net::BypassesProxy(host, bypass)) {
    ORRIN_FUZZ_CHECK(forUrl.kind == orrin::net::ProxyKind::None);
  }
  return 0;
}
