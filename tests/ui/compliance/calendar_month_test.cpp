// The calendar's month arithmetic as tables: month lengths, weekdays, the blank cells before day 1,
// the texts and which holiday dates mark which days.

#include <gtest/gtest.h>

#include <chrono>

#include "ui/compliance/CalendarMonth.h"

namespace orrin::ui {
namespace {

using namespace std::chrono;

// Covers the century rules: 2000 is a leap year (divisible by 400), 1900 and 2100 are not
// (divisible by 100 only), 2024 is and 2023 is not; it also checks that DayWeekdays gives one
// entry per day.
TEST(CalendarMonthTest, MonthLengths) {
  struct Case {
    CalendarMonth month;
    int days;
  };
  const Case cases[] = {
      {{2024, 2}, 29}, {{2100, 2}, 28},  {{2000, 2}, 29},  {{2023, 2}, 28}, {{1900, 2}, 28},
      {{2024, 1}, 31}, {{2024, 4}, 30},  {{2024, 6}, 30},  {{2024, 7}, 31}, {{2024, 8}, 31},
      {{2024, 9}, 30}, {{2024, 11}, 30}, {{2024, 12}, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + std::to_string(c.month.month));
    EXPECT_EQ(DaysInMonth(c.month), c.days);
    EXPECT_EQ(DayWeekdays(c.month).size(), static_cast<size_t>(c.days));
  }
}

// Weekdays run from 0 for Sunday to 6 for Saturday; 2100-03-01 is a Monday only if February 2100
// has 28 days, so a wrong century rule shifts it by one.
TEST(CalendarMonthTest, WeekdaysOfKnownDates) {
  struct Case {
    CalendarMonth month;
    int day;
    int weekday;  // 0 = Sunday
  };
  const Case cases[] = {
      {{2024, 9}, 1, 0},                      // a Sunday
      {{2024, 1}, 1, 1},                      // a Monday
      {{2024, 6}, 1, 6},                      // a Saturday
      {{2024, 2}, 29, 4},                     // leap day, a Thursday
      {{2000, 1}, 1, 6},  {{2100, 3}, 1, 1},  // after the February of 28 days in a century year
      {{1970, 1}, 1, 4},  {{1600, 1}, 1, 6},  // proleptic Gregorian before 1900
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + std::to_string(c.month.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(WeekdayOf(c.month, c.day), c.weekday);
  }
}

TEST(CalendarMonthTest, DayWeekdaysRunThroughTheWeekInOrder) {
  // September 2024 starts on a Sunday, so day n falls on weekday (n - 1) % 7: day 8 is again 0 and
  // day 30 is 1.
  const std::vector<int> weekdays = DayWeekdays({2024, 9});
  ASSERT_EQ(weekdays.size(), 30u);
  for (size_t index = 0; index < weekdays.size(); ++index) {
    EXPECT_EQ(weekdays[index], static_cast<int>(index % 7)) << "day " << index + 1;
  }
}

TEST(CalendarMonthTest, LeadingBlanksInAWeekFromMondayToSunday) {
  // Weeks start on Monday: day 1 on a Sunday (0) needs six blank cells before it, on a Monday
  // none, and on a Saturday (6) five.
  const int expected[] = {6, 0, 1, 2, 3, 4, 5};  // by the weekday of day 1, Sunday first
  for (int weekday = 0; weekday < 7; ++weekday) {
    EXPECT_EQ(LeadingBlankCount(weekday), expected[weekday]) << "day 1 on weekday " << weekday;
  }
}

TEST(CalendarMonthTest, PrefixAndTitle) {
  struct Case {
    CalendarMonth month;
    std::string prefix;
    std::wstring title;
  };
  // The prefix pads the month to two digits while the title does not, and the title ends with a
  // space.
  const Case cases[] = {
      {{2024, 6}, "2024-06-", L"2024年6月 "},
      {{2024, 12}, "2024-12-", L"2024年12月 "},
      {{2100, 2}, "2100-02-", L"2100年2月 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(MonthPrefix(c.month), c.prefix);
    EXPECT_EQ(YearMonthTitle(c.month), c.title);
  }
}

TEST(CalendarMonthTest, HolidayDatesMarkDaysOfTheMonthOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> holidays;
    std::set<int> days;
  };
  // Matching is by the exact text prefix, so "2024-6-10" is skipped; a day part with any non-digit
  // or no digits gives nothing, and duplicates collapse in the set.
  const Case cases[] = {
      {"a date of the month", {"2024-06-10"}, {10}},
      {"one month digit does not match the prefix", {"2024-6-10"}, {}},
      {"another month", {"2024-07-10", "2024-05-10"}, {}},
      {"another year", {"2023-06-10"}, {}},
      {"a leading zero", {"2024-06-01", "2024-06-09"}, {1, 9}},
      {"several dates and duplicates", {"2024-06-10", "2024-06-22", "2024-06-10"}, {10, 22}},
      {"a day part that is not a number", {"2024-06-xx", "2024-06-", "2024-06-1a"}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HolidayDays("2024-06-", c.holidays), c.days);
  }
}

TEST(CalendarMonthTest, MonthOfAMomentIsTakenInUtc) {
  struct Case {
    sys_days date;
    hours time;
    CalendarMonth month;
  };
  // Each moment lies one hour before or exactly at a month boundary, where taking the month in
  // local time instead of UTC could give the neighbouring month.
  const Case cases[] = {
      {sys_days{2024y / June / 30}, 23h, {2024, 6}},
      {sys_days{2024y / July / 1}, 0h, {2024, 7}},
      {sys_days{2099y / December / 31}, 23h, {2099, 12}},
  };
  for (const Case& c : cases) {
    const CalendarMonth month = MonthOf(platform::WallTime{c.date + c.time});
    EXPECT_EQ(month.year, c.month.year);
    EXPECT_EQ(month.month, c.month.month);
  }
}

}  // namespace
}  // namespace orrin::ui
