#pragma once
// Adds the account centre (AccountSettings), the e-mail binding (EmailBind), the password change
// (ChangePassword) and the two account deletion windows (DeleteAccount, DeleteTimer) to the
// factory table. The library calls it once at start-up, before any flow runs.

namespace orrin::ui {

void RegisterAccountWindows();

}  // namespace orrin::ui
