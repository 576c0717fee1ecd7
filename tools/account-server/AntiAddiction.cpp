/*
 * Decides whether an account may play now. HolidaysOf takes a year's configured holiday list, or
 * else a fixed one. InPlayTime shifts the time by the configured UTC offset and tests the daily
 * window, then the weekday list, then the holidays. RealNameStatusOf reads the age from the
 * identity number and lets adults play at any time, minors only inside the window.
 */
#include "AntiAddiction.h"

#include "IdentityNumber.h"
#include "LocalCalendar.h"

#include <algorithm>

namespace orrin::accountserver {
namespace {

// An inclusive run of days within one month.
struct MonthDays {
  unsigned month;
  unsigned firstDay;
  unsigned lastDay;
};

// New Year's Day, the Labour Day week and the National Day week.
constexpr MonthDays kFixedHolidays[] = {{1, 1, 1}, {5, 1, 5}, {10, 1, 7}};

// Each year yields 13 dates: January 1, May 1 to 5 and October 1 to 7.
std::vector<std::string> FixedHolidays(int year) {
  std::vector<std::string> dates;
  for (const auto& range : kFixedHolidays) {
    for (unsigned day = range.firstDay; day <= range.lastDay; ++day) {
      dates.push_back(IsoDate(std::chrono::year(year) / std::chrono::month(range.month) / std::chrono::day(day)));
    }
  }
  return dates;
}

bool IsHoliday(const ServerSettings& settings, const std::chrono::year_month_day& date) {
  const auto holidays = HolidaysOf(settings, static_cast<int>(date.year()));
  // The match is on "YYYY-MM-DD" text, so configured holidays must use the same form that IsoDate
  // produces.
  return std::ranges::find(holidays, IsoDate(date)) != holidays.end();
}

}  // namespace

std::vector<std::string> HolidaysOf(const ServerSettings& settings, int year) {
  const auto configured = settings.holidays.find(year);
  // A configured year replaces the fixed list entirely; an empty list for a year means that year
  // has no holidays.
  std::vector<std::string> dates = configured != settings.holidays.end() ? configured->second : FixedHolidays(year);
  std::ranges::sort(dates);
  return dates;
}

bool InPlayTime(const ServerSettings& settings, TimePoint now) {
  const PlayTimeRules& rules = settings.playTime;
  const LocalMoment moment = LocalMomentOf(now, settings.utcOffset);
  // The window includes its start and excludes its end: with 20:00 to 21:00, 20:59 is inside and
  // 21:00 is not.
  if (moment.timeOfDay < rules.start || moment.timeOfDay >= rules.end) return false;
  if (std::ranges::find(rules.weekdays, moment.weekday) != rules.weekdays.end()) return true;
  // Listed weekdays pass at once; any other day passes only when holidays are allowed and the date
  // is one.
  return rules.onHolidays && IsHoliday(settings, moment.date);
}

RealNameStatus RealNameStatusOf(const Account& account, const ServerSettings& settings, TimePoint now) {
  // Without an identity number the status stays at its defaults: not verified, age 0, may not
  // play.
  if (account.idNumber.empty()) return {};
  const auto today = LocalMomentOf(now, settings.utcOffset).date;
  const auto birth = BirthDateOfIdentityNumber(account.idNumber, today);
  // A birth date that cannot be read gives age 0, so the account is still verified but treated as
  // a minor.
  const int age = birth ? AgeOn(*birth, today) : 0;
  return {true, age, age >= kAdultAge || InPlayTime(settings, now)};
}

}  // namespace orrin::accountserver
