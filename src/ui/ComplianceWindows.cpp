/*
 * Fills the factory table with the compliance windows: each of the four kinds gets a maker that
 * builds its window for the given owner and ignores the argument. The two anti-addiction kinds
 * share one dialog class and differ only in the mode passed to it.
 */
#include "ui/ComplianceWindows.h"

#include <memory>

#include "ui/CAntiAddictionDlg.h"
#include "ui/CCalendar.h"
#include "ui/CRealAuthentication.h"
#include "ui/WindowFactory.h"

namespace orrin::ui {

void RegisterComplianceWindows() {
  RegisterWindowKind(WndKind::Authentication, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CRealAuthentication>(owner);
  });
  RegisterWindowKind(WndKind::AntiAddictionPlay, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CAntiAddictionDlg>(owner, CAntiAddictionDlg::kPlayDialog);
  });
  RegisterWindowKind(WndKind::AntiAddictionPay, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CAntiAddictionDlg>(owner, CAntiAddictionDlg::kPayDialog);
  });
  RegisterWindowKind(WndKind::Calendar, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CCalendar>(owner);
  });
}

}  // namespace orrin::ui
