/*
 * Fills the factory table with the account windows; each maker builds its window for the given
 * owner. Only the deletion countdown reads the argument, and only it has a second callback, which
 * is handed a window of that kind together with the new argument.
 */
#include "ui/account/AccountWindows.h"

#include <memory>

#include "ui/account/CAccountSet.h"
#include "ui/account/CBindEmail.h"
#include "ui/account/CChangePsw.h"
#include "ui/account/CDeleteDlg.h"
#include "ui/account/CDeleteTimerDlg.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui {

void RegisterAccountWindows() {
  RegisterWindowKind(WndKind::AccountSettings, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CAccountSet>(owner);
  });
  RegisterWindowKind(WndKind::EmailBind, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CBindEmail>(owner);
  });
  RegisterWindowKind(WndKind::ChangePassword, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CChangePsw>(owner);
  });
  RegisterWindowKind(WndKind::DeleteAccount, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CDeleteDlg>(owner);
  });
  // Every switch to the countdown dialog says again whether the deletion is still pending (a
  // non-zero argument) or has completed.
  RegisterWindowKind(
      WndKind::DeleteTimer,
      [](HWND owner, kit::LPARAM argument) -> std::unique_ptr<CWndBaseVirtual> {
        // Non-zero means pending: the account centre passes 1 when the user carries a deletion
        // timestamp.
        return std::make_unique<CDeleteTimerDlg>(owner, argument != 0);
      },
      [](CWndBaseVirtual& child, kit::LPARAM argument, bool) {
        // A window of any other class is left as it is.
        if (auto* dialog = dynamic_cast<CDeleteTimerDlg*>(&child)) {
          dialog->SetPending(argument != 0);
        }
      });
}

}  // namespace orrin::ui
