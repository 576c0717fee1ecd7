#pragma once
// Where the transport learns the current user's proxy configuration.
//
// The two readings mirror the two places a desktop system keeps it: the session-wide setting that
// is asked first, and the user's stored values that are asked when the first names neither an HTTP
// nor an HTTPS proxy. Both are read again for every exchange, so a change takes effect on the next
// request. Implementations are called from any transport thread and must be safe for that.

#include <memory>
#include <string>

#include "net/ProxySettings.h"

namespace orrin::net {

class IProxySource {
 public:
  virtual ~IProxySource() = default;

  // The session-wide proxy setting; an empty, disabled record when there is none.
  [[nodiscard]] virtual ProxySettings ReadSessionSettings() const = 0;
  // The user's stored proxy values; an empty, disabled record when there are none.
  [[nodiscard]] virtual ProxySettings ReadStoredSettings() const = 0;
  // Hosts that are reached without a proxy, separated by ',' (also ';' or blanks). An entry names
  // a host and every host below it ("example.com" covers "api.example.com"); "*" names every host.
  [[nodiscard]] virtual std::string BypassList() const = 0;
};

// The process's default source: the environment (EnvironmentProxySource over getenv).
[[nodiscard]] std::shared_ptr<const IProxySource> DefaultProxySource();

}  // namespace orrin::net
