#pragma once
// Adds the password login window (NormalLogin) and the registration window (ImmediateRegister) to
// the factory table. The library calls it once at start-up, before any flow runs.

namespace orrin::ui {

void RegisterPasswordLoginWindows();

}  // namespace orrin::ui
