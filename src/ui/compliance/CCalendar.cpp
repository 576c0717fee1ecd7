/*
 * Shows one month as seven weekday columns filled with day cells. InitWindow binds the columns
 * from the skin and must run first, because DrawMonth and AddCell dereference every entry of
 * columns_. DrawMonth clears the columns, sets the title and stores the month prefix, the weekday
 * of each day and the fetched holiday list in members. DrawGrid then reads those members, so it is
 * only valid after DrawMonth. The result is blank cells first, then one label per day appended to
 * its weekday's column.
 */
#include "session/SessionApi.h"
#include "ui/compliance/CCalendar.h"

#include "net/CGameApi.h"
#include "platform/Clock.h"
#include "stats/StaticWrapper.h"
#include "kit/Label.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/WindowMessages.h"

namespace orrin::ui {

namespace {

using namespace kit;

// The skin names the columns by weekday number, 0 = Sunday; for example weekday 3 gives
// "Week3Day".
std::wstring ColumnName(int weekday) { return L"Week" + std::to_wstring(weekday) + L"Day"; }

}  // namespace

CCalendar::CCalendar(HWND owner) : CWndBaseVirtual(owner, WndKind::Calendar) {}

std::wstring CCalendar::GetWindowClassName() const { return L"Calendar"; }

std::wstring CCalendar::GetSkinFile() { return L"Calendar.xml"; }

void CCalendar::InitWindow() {
  CheckThread("CCalendar::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CCalendar", L"Success");
  auto& paintManager = GetPaintManager();
  for (int weekday = 0; weekday < static_cast<int>(columns_.size()); ++weekday) {
    columns_[static_cast<size_t>(weekday)] = &paintManager.RequireControl<Container>(ColumnName(weekday));
  }
  // MonthOf floors the wall time to a UTC day, so the month can differ from the local one near
  // midnight at a month's end.
  DrawMonth(MonthOf(platform::ActiveClock().WallNow()));
  CWndBaseVirtual::InitWindow();
}

void CCalendar::DrawMonth(const CalendarMonth& month) {
  // Clearing first keeps a second draw from stacking its cells under the first.
  for (Container* column : columns_) {
    column->RemoveAll();
  }
  monthPrefix_ = MonthPrefix(month);
  if (Control* title = GetPaintManager().FindControl(L"Year_Month")) {
    title->SetText(YearMonthTitle(month));
  }
  dayWeekdays_ = DayWeekdays(month);
  // The result code is not read here; only the filled list matters.
  int32_t errnoValue = 1;
  // A failed request leaves the list empty: the month is drawn without marks.
  (void)session::SessionApi::Instance().Holidays(errnoValue, std::to_string(month.year), holidays_);
  // Without the "WeekDay" control the title is set but no cells are added.
  if (GetPaintManager().FindControl(L"WeekDay") != nullptr) {
    DrawGrid();
  }
}

void CCalendar::DrawGrid() {
  // The request covers the whole year, so only dates with this month's prefix become marked days.
  const std::set<int> holidayDays = HolidayDays(monthPrefix_, holidays_);
  // dayWeekdays_ always has 28 to 31 entries, so front() is day 1. If day 1 is a Wednesday (3),
  // blanks is 2 and the Monday and Tuesday columns each get one empty cell.
  const int blanks = LeadingBlankCount(dayWeekdays_.front());
  for (int weekday = 1; weekday <= blanks; ++weekday) {
    (void)AddCell(weekday);
  }
  for (size_t index = 0; index < dayWeekdays_.size(); ++index) {
    const int day = static_cast<int>(index) + 1;
    // The cast holds because AddCell only ever creates a Label.
    auto* cell = static_cast<Label*>(AddCell(dayWeekdays_[index]));
    cell->SetText(std::to_wstring(day));
    cell->SetTextColor(kDayTextColor);
    cell->SetFont(kDayFont);
    cell->SetTextStyle(DT_CENTER | DT_VCENTER);
    if (holidayDays.contains(day)) {
      cell->SetBkImage(kHolidayImage);
    }
  }
}

Control* CCalendar::AddCell(int weekday) {
  auto cell = std::make_unique<Label>();
  cell->SetFixedWidth(kCellSize);
  cell->SetFixedHeight(kCellSize);
  cell->SetPadding(RECT{0, kCellTopPadding, 0, 0});
  return columns_[static_cast<size_t>(weekday)]->Add(std::move(cell));
}

void CCalendar::Notify(Notification& notification) {
  if (notification.sType != kNotifyClick) {
    return;
  }
  const std::wstring& sender = notification.SenderName();
  if (sender == L"OK_btn" || sender == L"close_btn") {
    PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::AccountSettings), 0);
  }
}

}  // namespace orrin::ui
