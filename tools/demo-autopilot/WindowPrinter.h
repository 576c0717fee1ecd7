#pragma once
// Prints what a player would see: every shown window with the texts of its visible controls, once
// each time that view changes (a new window, a stage change, an error tip). Typed passwords are
// printed masked.
//
// Threading: one thread at a time; reading a window's controls runs on that window's thread
// through the driver.

#include <map>
#include <string>

#include "ui/kit/testing/TestDriver.h"

namespace orrin::demo {

class WindowPrinter {
 public:
  explicit WindowPrinter(ui::kit::TestDriver& driver) : driver_(driver) {}

  // Prints every shown window whose view differs from the one printed last for it.
  void PrintChanges();
  // Prints every shown window, changed or not.
  void PrintAll();

 private:
  [[nodiscard]] std::wstring ViewOf(HWND window, const ui::kit::WindowInfo& info);

  ui::kit::TestDriver& driver_;
  std::map<HWND, std::wstring> printed_;
};

}  // namespace orrin::demo
