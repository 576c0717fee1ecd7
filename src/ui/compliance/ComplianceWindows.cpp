#include "ui/compliance/ComplianceWindows.h"

#include <memory>

#include "ui/compliance/CAntiAddictionDlg.h"
#include "ui/compliance/CCalendar.h"
#include "ui/compliance/CRealAuthentication.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui {

// Registers one factory per window kind. Each factory ignores its LPARAM and builds the window for
// the given owner. The play and pay notices share one class and differ only in the mode constant
// passed in.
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
