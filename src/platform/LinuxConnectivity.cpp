/*
 * Answers IsConnected from three checks in order: getifaddrs for a running interface that is not a
 * loopback, then the IPv4 and IPv6 routing tables, read fresh from the configured files on each
 * call. Each table line is split into whitespace fields and tested for a default destination whose
 * flags say up and not reject, on a device other than lo. An unreadable table reads as empty text
 * and gives false.
 */
#include "platform/LinuxConnectivity.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace orrin::platform {

namespace {

// Route flags of the kernel's tables (linux/route.h).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;
constexpr std::string_view kLoopbackName = "lo";
constexpr std::string_view kIpv6Any = "00000000000000000000000000000000";

struct IfAddrsDeleter {
  void operator()(ifaddrs* list) const noexcept { freeifaddrs(list); }
};
using IfAddrsPtr = std::unique_ptr<ifaddrs, IfAddrsDeleter>;

// When the file cannot be opened, nothing is extracted and the result is empty, which the table
// parsers treat as no routes.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  for (std::string field; in >> field;) {
    fields.push_back(std::move(field));
  }
  return fields;
}

bool ParseHex(const std::string& text, unsigned long& value) {
  const char* end = text.data() + text.size();
  // Base 16 with no 0x prefix, and the whole text must be consumed: "0003" gives 3, while "0003x"
  // is refused.
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  return error == std::errc() && stop == end;
}

bool IsUsableRoute(const std::string& device, const std::string& flagsText) {
  unsigned long flags = 0;
  if (device == kLoopbackName || !ParseHex(flagsText, flags)) {
    return false;
  }
  // Flags 0001 pass; 0201 carries the reject bit and fails; 0000 is not up.
  return (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

// Calls `isDefault(fields)` for every line of `table` after `skipLines` header lines.
template <typename Predicate>
bool AnyLine(std::string_view table, size_t skipLines, Predicate isDefault) {
  std::istringstream in{std::string(table)};
  size_t lineNumber = 0;
  for (std::string line; std::getline(in, line); ++lineNumber) {
    // Header lines are still read and counted but never tested; the first matching line ends the
    // scan.
    if (lineNumber >= skipLines && isDefault(Fields(line))) {
      return true;
    }
  }
  return false;
}

}  // namespace

LinuxConnectivity::LinuxConnectivity(std::string ipv4RouteTable, std::string ipv6RouteTable)
    : ipv4RouteTable_(std::move(ipv4RouteTable)), ipv6RouteTable_(std::move(ipv6RouteTable)) {}

bool LinuxConnectivity::IsConnected() const {
  // The route tables are read only when no interface qualifies, and the IPv6 table only when the
  // IPv4 one has no default route.
  return HasRunningNonLoopbackInterface() || HasIpv4DefaultRoute(ReadSmallFile(ipv4RouteTable_)) ||
         HasIpv6DefaultRoute(ReadSmallFile(ipv6RouteTable_));
}

bool HasRunningNonLoopbackInterface() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) {
    return false;
  }
  // From here the list is freed through IfAddrsPtr on every return.
  const IfAddrsPtr list(raw);
  for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    const unsigned int flags = entry->ifa_flags;
    // IFF_UP and IFF_RUNNING are both required: an interface that is configured up but has no
    // carrier lacks IFF_RUNNING.
    if ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0) {
      return true;
    }
  }
  return false;
}

// Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; one header line.
bool HasIpv4DefaultRoute(std::string_view routeTable) {
  return AnyLine(routeTable, 1, [](const std::vector<std::string>& fields) {
    // A destination and a mask that are both all zero mark the default route; fields[0] is the
    // device and fields[3] the flags. "eth0 00000000 0102000A 0001 0 0 100 00000000" matches.
    return fields.size() >= 8 && fields[1] == "00000000" && fields[7] == "00000000" &&
           IsUsableRoute(fields[0], fields[3]);
  });
}

// Columns: destination, prefix length, source, source prefix length, next hop, metric, reference
// count, use count, flags, device; no header.
bool HasIpv6DefaultRoute(std::string_view routeTable) {
  return AnyLine(routeTable, 0, [](const std::vector<std::string>& fields) {
    // Destination :: with prefix length 00 is the default route; here the flags sit in column 8
    // and the device in column 9, the reverse of the IPv4 table's order.
    return fields.size() >= 10 && fields[0] == kIpv6Any && fields[1] == "00" && IsUsableRoute(fields[9], fields[8]);
  });
}

}  // namespace orrin::platform
