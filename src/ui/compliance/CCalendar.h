#pragma once
// The holiday calendar (kind Calendar, "Calendar.xml"), opened from the account centre: the month
// of today's date (UTC, from the active clock) as a grid of seven weekday columns, Monday first,
// with the server's holidays of that month marked by a circle.
//
// The month is drawn once, at initialisation; the background window keeps the object, so opening
// the calendar again in the same flow shows the same month. A failed holiday request leaves the
// grid unmarked. Both buttons return to the account settings.
//
// Threading: window thread only; the holiday request is made synchronously at initialisation.

#include <array>
#include <string>
#include <vector>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/compliance/CalendarMonth.h"
#include "kit/Container.h"

namespace orrin::ui {

class CCalendar final : public CWndBaseVirtual {
 public:
  static constexpr int kCellSize = 49;
  static constexpr int kCellTopPadding = 10;
  static constexpr uint32_t kDayTextColor = 0xFF000000;
  static constexpr int kDayFont = 7;
  static constexpr std::wstring_view kHolidayImage = L"file='Login/Calendar/circle_bk.png'";

  explicit CCalendar(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  // Reports the opening, draws the month, then the base initialisation.
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  void DrawMonth(const CalendarMonth& month);
  void DrawGrid();
  // A new cell at the end of the column of `weekday`.
  kit::Control* AddCell(int weekday);

  std::string monthPrefix_;
  std::vector<int> dayWeekdays_;
  std::vector<std::string> holidays_;
  std::array<kit::Container*, 7> columns_{};  // by weekday, 0 = Sunday
};

}  // namespace orrin::ui
