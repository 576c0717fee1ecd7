#pragma once
// Connectivity on Linux: an interface that is up and running and is not a loopback, or else a
// usable default route (IPv4 or IPv6) in the kernel's routing tables. Holds no state; any thread.

#include <string>
#include <string_view>

#include "platform/IConnectivity.h"

namespace orrin::platform {

class LinuxConnectivity final : public IConnectivity {
 public:
  // The routing tables are read from these files; tests point them at files of their own.
  explicit LinuxConnectivity(std::string ipv4RouteTable = "/proc/net/route",
                             std::string ipv6RouteTable = "/proc/net/ipv6_route");

  [[nodiscard]] bool IsConnected() const override;

 private:
  std::string ipv4RouteTable_;
  std::string ipv6RouteTable_;
};

// True when an interface other than a loopback is up and running.
[[nodiscard]] bool HasRunningNonLoopbackInterface();
// True when the text of /proc/net/route holds a default route that is up, not a reject route and
// not on the loopback interface.
[[nodiscard]] bool HasIpv4DefaultRoute(std::string_view routeTable);
// The same for the text of /proc/net/ipv6_route.
[[nodiscard]] bool HasIpv6DefaultRoute(std::string_view routeTable);

}  // namespace orrin::platform
