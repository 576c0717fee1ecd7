#pragma once
// Registers the windows of the real-name and play-time rules with the factory table: the real-name
// window (Authentication), the play and pay notices (AntiAddictionPlay, AntiAddictionPay) and the
// holiday calendar (Calendar). The library calls it once at start-up; calling it again replaces
// the same entries.

namespace orrin::ui {

void RegisterComplianceWindows();

}  // namespace orrin::ui
