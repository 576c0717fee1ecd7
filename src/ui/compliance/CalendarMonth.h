#pragma once
// The arithmetic of the holiday calendar's month grid, free of windows: month lengths, weekdays,
// the texts the calendar shows and which days of a month a holiday list marks.
//
// Dates are proleptic Gregorian. Weekdays count 0 = Sunday, 1 = Monday ... 6 = Saturday. The grid
// starts its weeks on Monday, so a month whose 1st is not a Monday begins with blank cells.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace orrin::ui {

struct CalendarMonth {
  int year = 0;
  int month = 0;  // 1 to 12
};

// The year and month of `now` in UTC.
[[nodiscard]] CalendarMonth MonthOf(platform::WallTime now);

// Divisible by 4 and not by 100, or divisible by 400.
[[nodiscard]] bool IsLeapYear(int year);
[[nodiscard]] int DaysInMonth(const CalendarMonth& month);
// The weekday of `day` of `month`.
[[nodiscard]] int WeekdayOf(const CalendarMonth& month, int day);
// One weekday per day of the month, in day order.
[[nodiscard]] std::vector<int> DayWeekdays(const CalendarMonth& month);

// "YYYY-MM-": the prefix the month's dates in the holiday list begin with ("2024-06-").
[[nodiscard]] std::string MonthPrefix(const CalendarMonth& month);
// The month's heading: "2024年6月 " (month without padding, a trailing space).
[[nodiscard]] std::wstring YearMonthTitle(const CalendarMonth& month);

// How many blank cells come before day 1 in a week from Monday to Sunday, given day 1's weekday:
// one in each column from Monday up to the day before it (six when day 1 is a Sunday).
[[nodiscard]] int LeadingBlankCount(int firstWeekday);

// The days marked by `holidays`: for each date that begins with `prefix`, the text after its last
// "-" read as a whole decimal number. A day part that is not a whole number marks nothing.
[[nodiscard]] std::set<int> HolidayDays(std::string_view prefix, const std::vector<std::string>& holidays);

}  // namespace orrin::ui
