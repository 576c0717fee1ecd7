// The holiday calendar through the test driver: the month of the clock's date, the blank cells
// before day 1, the cells and the holidays the server lists, and its buttons.

#include <gtest/gtest.h>

#include <chrono>

#include "ComplianceWindowsFixture.h"
#include "base/Text.h"
#include "ui/compliance/CCalendar.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"

namespace orrin::ui::test {
namespace {

using namespace std::chrono;

// Tests open the holiday calendar in a flow on the fixture's virtual clock, rebuild its grid
// through the driver's flattened control tree, and compare the month title, the day cells, the
// holiday marks and the one holiday request with the clock's month. Column finds a weekday's
// column node and takes the cells listed after it, Grid collects the seven columns with column 0
// being Sunday, and DayCells counts the cells that hold a day. The default fixture clock is
// expected to lie in June 2024; CalendarMonthTest starts the clock on other dates instead. Of the
// listed entries only "2024-06-10" is a well-formed date of June 2024; the others are unpadded, of
// another month or year, or not a date.
constexpr const char* kJuneHolidays =
    R"({"errno":0,"data":{"holidays":["2024-06-10","2024-6-11","2024-07-01","2023-06-12","2024-06-xx"]}})";

// 08:00 of the given day on the system clock, used as the start of the virtual clock.
platform::WallTime At(year_month_day date) { return platform::WallTime{sys_days{date} + 8h}; }

class CalendarTest : public ComplianceWindowsTest {
 protected:
  CalendarTest() = default;
  // Lets a derived fixture start the clock on another date before any window reads it.
  explicit CalendarTest(platform::WallTime wallStart) : ComplianceWindowsTest(wallStart) {}

  HWND Open() { return StartFlow(WndKind::Calendar, L"Calendar"); }

  void CloseFlow() {
    kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }

  // The cells of the column of `weekday`, in order.
  std::vector<kit::ControlState> Column(HWND window, int weekday) {
    const std::wstring name = L"Week" + std::to_wstring(weekday) + L"Day";
    const auto tree = driver_.ReadTree(window);
    // The tree is flat, so the column's cells are taken as the childCount entries right after its
    // node; this holds only while each cell is a leaf listed straight after its column.
    for (size_t index = 0; index < tree.size(); ++index) {
      if (tree[index].name != name) {
        continue;
      }
      const auto first = tree.begin() + static_cast<std::ptrdiff_t>(index + 1);
      return {first, first + static_cast<std::ptrdiff_t>(tree[index].childCount)};
    }
    // A missing column is a test failure, and the empty result keeps the callers' loops running.
    ADD_FAILURE() << "no column " << base::WideToUtf8(name);
    return {};
  }

  // The texts of every cell of the grid, blank ones as "", by weekday.
  std::vector<std::vector<std::wstring>> Grid(HWND window) {
    std::vector<std::vector<std::wstring>> grid(7);
    for (int weekday = 0; weekday < 7; ++weekday) {
      for (const auto& cell : Column(window, weekday)) {
        grid[static_cast<size_t>(weekday)].push_back(cell.text);
      }
    }
    return grid;
  }

  // Blank cells have empty text, so counting non-empty texts counts the days; for June 2024 the
  // count is 30.
  static int DayCells(const std::vector<std::vector<std::wstring>>& grid) {
    int count = 0;
    for (const auto& column : grid) {
      count += static_cast<int>(std::count_if(column.begin(), column.end(), [](const auto& t) { return !t.empty(); }));
    }
    return count;
  }
};

TEST_F(CalendarTest, TheMonthOfTheClockIsDrawnWithItsHolidays) {
  Server().InjectBodyFor("/sdk/holidays", kJuneHolidays);
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver_.ReadControl(window, L"Year_Month")->text, L"2024年6月 ");
  EXPECT_EQ(reports_.Count("Open_CCalendar"), 1);
  const auto sent = RequestsTo("/sdk/holidays");
  ASSERT_EQ(sent.size(), 1u);
  // One request, carrying the year of the clock's date.
  EXPECT_EQ(FormField(sent[0], "year"), "2024");

  // June 2024 begins on a Saturday: blanks from Monday to Friday, day 1 under Saturday.
  const auto grid = Grid(window);
  for (int weekday = 1; weekday <= 5; ++weekday) {
    ASSERT_FALSE(grid[static_cast<size_t>(weekday)].empty());
    EXPECT_EQ(grid[static_cast<size_t>(weekday)].front(), L"") << "weekday " << weekday;
  }
  EXPECT_EQ(grid[6].front(), L"1");
  EXPECT_EQ(grid[0].front(), L"2");
  EXPECT_EQ(DayCells(grid), 30);

  std::vector<std::wstring> marked;
  for (int weekday = 0; weekday < 7; ++weekday) {
    for (const auto& cell : Column(window, weekday)) {
      // Blank and day cells share the same 49 by 49 size and the top-only padding, so the columns
      // line up.
      EXPECT_EQ(cell.fixedWidth, 49);
      EXPECT_EQ(cell.fixedHeight, 49);
      EXPECT_EQ(cell.padding.top, 10);
      EXPECT_EQ(cell.padding.left + cell.padding.right + cell.padding.bottom, 0);
      // A blank cell must carry no holiday image either.
      if (cell.text.empty()) {
        EXPECT_TRUE(cell.bkImage.empty());
        continue;
      }
      EXPECT_EQ(cell.textColor, 0xFF000000u);
      EXPECT_EQ(cell.font, 7);
      EXPECT_EQ(cell.textStyle, 5u);
      if (!cell.bkImage.empty()) {
        marked.push_back(cell.text);
        EXPECT_EQ(cell.bkImage, CCalendar::kHolidayImage);
        EXPECT_EQ(cell.bkImageFile, L"Login/Calendar/circle_bk.png");
      }
    }
  }
  EXPECT_EQ(marked, std::vector<std::wstring>{L"10"}) << "only 2024-06-10 is a date of the month";
  CloseFlow();
}

// A month the clock's date lies in, and what its grid shows.
struct MonthCase {
  const char* name;
  year_month_day date;
  const wchar_t* title;
  int days;
  int firstWeekday;  // the column of day 1
  int blanks;        // one in each column from Monday on
};

// Column 0 is Sunday and the blanks run from Monday up to the day before day 1, so a month that
// begins on a Sunday has 6 blanks (columns 1 to 6). February 2024 begins on a Thursday, column 4,
// which gives 3 blanks. 2100 is no leap year, so its February has 28 days; 2000 is one, so its
// February has 29.
constexpr MonthCase kMonths[] = {
    {"September2024", 2024y / September / 15, L"2024年9月 ", 30, 0, 6},  // begins on a Sunday
    {"January2024", 2024y / January / 31, L"2024年1月 ", 31, 1, 0},      // begins on a Monday
    {"February2024", 2024y / February / 29, L"2024年2月 ", 29, 4, 3},
    {"February2100", 2100y / February / 1, L"2100年2月 ", 28, 1, 0},
    {"February2000", 2000y / February / 28, L"2000年2月 ", 29, 2, 1},
};

// The calendar on a clock that starts on the case's date.
class CalendarMonthTest : public CalendarTest, public ::testing::WithParamInterface<MonthCase> {
 protected:
  // The case's date is passed into the base fixture, so the clock already stands on it when the
  // calendar opens.
  CalendarMonthTest() : CalendarTest(At(GetParam().date)) {}
};

TEST_P(CalendarMonthTest, MonthsStartingOnEachKindOfDay) {
  const MonthCase& c = GetParam();
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver_.ReadControl(window, L"Year_Month")->text, c.title);
  const auto grid = Grid(window);
  EXPECT_EQ(DayCells(grid), c.days);
  int blanks = 0;
  for (int weekday = 0; weekday < 7; ++weekday) {
    const auto& column = grid[static_cast<size_t>(weekday)];
    const bool blankOnTop = !column.empty() && column.front().empty();
    // Only columns 1 to c.blanks may start with a blank, and column 0 never does.
    const bool expectBlank = weekday >= 1 && weekday <= c.blanks;
    EXPECT_EQ(blankOnTop, expectBlank) << "weekday " << weekday;
    blanks += static_cast<int>(std::count(column.begin(), column.end(), L""));
  }
  EXPECT_EQ(blanks, c.blanks);
  ASSERT_FALSE(grid[static_cast<size_t>(c.firstWeekday)].empty());
  EXPECT_EQ(grid[static_cast<size_t>(c.firstWeekday)].back().empty() ? L"" : L"x", L"x");
  const auto& firstColumn = grid[static_cast<size_t>(c.firstWeekday)];
  EXPECT_NE(std::find(firstColumn.begin(), firstColumn.end(), L"1"), firstColumn.end());
  CloseFlow();
}

// gtest uses this to name the case in failure messages instead of dumping its bytes.
void PrintTo(const MonthCase& month, std::ostream* out) { *out << month.name; }

// Each case's name becomes the suffix of its test name, so it must stay unique and made only of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(EachFirstWeekday, CalendarMonthTest, ::testing::ValuesIn(kMonths),
                         [](const ::testing::TestParamInfo<MonthCase>& month) { return month.param.name; });

TEST_F(CalendarTest, AFailedHolidayRequestLeavesTheMonthUnmarked) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"an error page", [] { Server().InjectFault(accountserver::Fault::ServerError500); }},
      {"an errno", [] { Server().InjectErrno(1000); }},
      {"not JSON", [] { Server().InjectFault(accountserver::Fault::NotJson); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is injected before opening, so it hits the calendar's one holiday request; in
    // every case the month must still be drawn in full, with no marks.
    c.arrange();
    const HWND window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(driver_.ReadControl(window, L"Year_Month")->text, L"2024年6月 ");
    EXPECT_EQ(DayCells(Grid(window)), 30);
    for (int weekday = 0; weekday < 7; ++weekday) {
      for (const auto& cell : Column(window, weekday)) {
        EXPECT_TRUE(cell.bkImage.empty()) << base::WideToUtf8(cell.text);
      }
    }
    CloseFlow();
  }
}

TEST_F(CalendarTest, BothButtonsLeadToTheAccountSettingsAndTheMonthStaysOnReopening) {
  Server().InjectBodyFor("/sdk/holidays", kJuneHolidays);
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  for (const wchar_t* button : {L"OK_btn", L"close_btn"}) {
    SCOPED_TRACE(base::WideToUtf8(button));
    ASSERT_TRUE(driver_.Click(window, button));
    ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
    EXPECT_FALSE(IsShown(window));
    // Thirty-one days puts the clock in July, so a June title after reopening shows that the month
    // was fixed when the calendar was first drawn.
    ASSERT_TRUE(driver_.AdvanceClock(hours{24 * 31}));  // into July
    PostSwitch(WndKind::Calendar);
    ASSERT_EQ(driver_.WaitForWindow(L"Calendar"), window);
    EXPECT_EQ(driver_.ReadControl(window, L"Year_Month")->text, L"2024年6月 ");
    EXPECT_EQ(DayCells(Grid(window)), 30) << "the grid is not drawn twice";
  }
  // Across both reopenings there is still one holiday request and one open report, so showing the
  // window again neither asks the server nor reports again.
  EXPECT_EQ(RequestsTo("/sdk/holidays").size(), 1u);
  EXPECT_EQ(reports_.Count("Open_CCalendar"), 1);
  CloseFlow();
}

}  // namespace
}  // namespace orrin::ui::test
