#pragma once
// The proxy configuration of a Linux session: the variables http_proxy, https_proxy, all_proxy and
// no_proxy (each also in upper case; the lower-case form wins when both are set).
//
// The variables are turned into a proxy list of the Windows Internet-settings form, so the same
// rules pick the proxy as on Windows:
//   http_proxy  -> "http=<value>"    https_proxy -> "https=<value>"
//   all_proxy   -> "socks=<value>" when its scheme is a SOCKS scheme, otherwise it fills the http
//                  and https entries that their own variables left empty.
// ChooseProxy then takes, for an https address, the https entry first and, for an http address,
// the http entry first, so https_proxy wins over http_proxy for https as in curl.
// Values are kept as the variables give them, a "scheme://" prefix included; ChooseProxy reads the
// scheme as the protocol to speak to the proxy (so https_proxy=http://p:3128 is a plain HTTP proxy)
// and hands libcurl the host:port text. Both readings (session and stored) answer the same list;
// it is enabled when any variable is set.

#include <functional>
#include <string>

#include "net/IProxySource.h"

namespace orrin::net {

class EnvironmentProxySource final : public IProxySource {
 public:
  // Returns the value of the named variable, or an empty string when it is not set.
  using Lookup = std::function<std::string(const std::string& name)>;

  // Reads the process environment.
  EnvironmentProxySource();
  // Reads through `lookup` (tests feed a fixed set of variables).
  explicit EnvironmentProxySource(Lookup lookup);

  [[nodiscard]] ProxySettings ReadSessionSettings() const override;
  [[nodiscard]] ProxySettings ReadStoredSettings() const override;
  [[nodiscard]] std::string BypassList() const override;

  // The proxy list built from the variables ("http=...;https=...;socks=..."), empty when none is set.
  [[nodiscard]] std::string ProxyList() const;

 private:
  [[nodiscard]] std::string Variable(const std::string& lowerCaseName) const;

  Lookup lookup_;
};

}  // namespace orrin::net
