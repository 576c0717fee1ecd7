#pragma once
// Adds the password login window (NormalLogin), the registration window (ImmediateRegister), the
// password recovery window (ForgotPassword) and the phone login window (PhoneLogin) to the
// factory table. The library calls it once at start-up, before any flow runs.

namespace orrin::ui {

void RegisterPasswordLoginWindows();

}  // namespace orrin::ui
