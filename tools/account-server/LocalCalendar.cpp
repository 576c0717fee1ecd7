/*
 * Shifts UTC instants by a fixed offset to read local dates, weekdays and times of day, and finds
 * the UTC instant of a local month's start.
 */
#include "LocalCalendar.h"

#include <cstdio>

namespace orrin::accountserver {

LocalMoment LocalMomentOf(TimePoint time, std::chrono::minutes utcOffset) {
  // Seconds are dropped before the offset is added. With an offset of 480 minutes, 20:00 UTC
  // becomes 04:00 on the next local day.
  const auto local = std::chrono::floor<std::chrono::minutes>(time) + utcOffset;
  const auto day = std::chrono::floor<std::chrono::days>(local);
  return {std::chrono::year_month_day(day), std::chrono::weekday(day), local - day};
}

TimePoint StartOfLocalMonth(TimePoint time, std::chrono::minutes utcOffset) {
  const auto date = LocalMomentOf(time, utcOffset).date;
  const std::chrono::sys_days first = date.year() / date.month() / std::chrono::day(1);
  // The local midnight is taken back to UTC by subtracting the offset; with +480 minutes it is
  // 16:00 UTC the day before.
  return TimePoint(first) - utcOffset;
}

std::string IsoDate(const std::chrono::year_month_day& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace orrin::accountserver
