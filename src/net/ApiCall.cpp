#include "net/ApiCall.h"

#include <ctime>

#include "platform/Clock.h"

namespace orrin::net {

std::string FindTokenLine(const std::string& responseHeaders) {
  static constexpr std::string_view kMarker = "\nauthorization: ";
  const size_t found = responseHeaders.find(kMarker);
  if (found == std::string::npos) {
    return {};
  }
  const size_t start = found + 1;
  const size_t end = responseHeaders.find("\r\n", start);
  return responseHeaders.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string LocalTimeText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::ActiveClock().WallNow());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace orrin::net
