/*
 * Turns the active clock's wall time into local "YYYY-MM-DD hh:mm:ss" text; the 32-byte buffer
 * fits its 19 characters.
 */
#include "net/ApiCall.h"

#include <ctime>

#include "platform/Clock.h"

namespace orrin::net {

std::string LocalTimeText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::ActiveClock().WallNow());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace orrin::net
