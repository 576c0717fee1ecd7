#pragma once

// Calendar dates and times of day at a fixed offset from UTC, the server's local time for the
// rules of minors (play time, holidays), ages and payment months.

#include "ServerClock.h"

#include <chrono>
#include <string>

namespace orrin::accountserver {

struct LocalMoment {
  std::chrono::year_month_day date;
  std::chrono::weekday weekday;
  std::chrono::minutes timeOfDay;  // since local midnight
};

[[nodiscard]] LocalMoment LocalMomentOf(TimePoint time, std::chrono::minutes utcOffset);
// The instant of local midnight starting the month of time.
[[nodiscard]] TimePoint StartOfLocalMonth(TimePoint time, std::chrono::minutes utcOffset);
// "YYYY-MM-DD".
[[nodiscard]] std::string IsoDate(const std::chrono::year_month_day& date);

}  // namespace orrin::accountserver
