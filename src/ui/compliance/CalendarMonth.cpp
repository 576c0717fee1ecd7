/*
 * Holds the date arithmetic behind the calendar grid. It turns a wall time into a year and month,
 * gives each day of that month its weekday through std::chrono, and computes the count of blank
 * cells before day 1. It also builds the texts used for the title and for prefix matching, and
 * parses holiday dates into a set of day numbers. None of it keeps state.
 */
#include "ui/compliance/CalendarMonth.h"

#include <charconv>
#include <optional>
#include <chrono>

namespace orrin::ui {

namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kBlanksBeforeSunday = 6;

// The whole text must be a decimal number: "07" gives 7, while "7a" and "" give nothing.
std::optional<int> ParseDay(std::string_view text) {
  int day = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), day);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return day;
}

}  // namespace

CalendarMonth MonthOf(platform::WallTime now) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month()))};
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(const CalendarMonth& month) {
  // The lookup needs month to be 1 to 12. February's 28 is replaced by 29 in leap years: 2024
  // gives 29 and 1900 gives 28.
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month.month == 2 && IsLeapYear(month.year)) {
    return 29;
  }
  return kLengths[month.month - 1];
}

int WeekdayOf(const CalendarMonth& month, int day) {
  const std::chrono::year_month_day date{std::chrono::year{month.year},
                                         std::chrono::month{static_cast<unsigned>(month.month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // c_encoding numbers Sunday as 0 through Saturday as 6, matching the grid's column indices.
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding());
}

std::vector<int> DayWeekdays(const CalendarMonth& month) {
  std::vector<int> weekdays;
  const int length = DaysInMonth(month);
  weekdays.reserve(static_cast<size_t>(length));
  for (int day = 1; day <= length; ++day) {
    weekdays.push_back(WeekdayOf(month, day));
  }
  return weekdays;
}

std::string MonthPrefix(const CalendarMonth& month) {
  const std::string monthDigits = (month.month < 10 ? "0" : "") + std::to_string(month.month);
  return std::to_string(month.year) + "-" + monthDigits + "-";
}

std::wstring YearMonthTitle(const CalendarMonth& month) {
  return std::to_wstring(month.year) + L"年" + std::to_wstring(month.month) + L"月 ";
}

int LeadingBlankCount(int firstWeekday) {
  if (firstWeekday == kMonday) {
    return 0;
  }
  // For example, a Wednesday (3) gives 2 blanks (Monday and Tuesday), and a Sunday gives 6.
  return firstWeekday == kSunday ? kBlanksBeforeSunday : firstWeekday - 1;
}

std::set<int> HolidayDays(std::string_view prefix, const std::vector<std::string>& holidays) {
  std::set<int> days;
  for (const std::string& date : holidays) {
    if (!date.starts_with(prefix)) {
      continue;
    }
    // The date starts with the prefix, which contains '-', so rfind always finds one. "2024-06-15"
    // yields "15", and "2024-06-" yields an empty text that marks nothing.
    const std::string_view dayText = std::string_view(date).substr(date.rfind('-') + 1);
    if (const auto day = ParseDay(dayText)) {
      days.insert(*day);
    }
  }
  return days;
}

}  // namespace orrin::ui
