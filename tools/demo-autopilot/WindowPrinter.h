#pragma once
// Prints what a player would see: every shown window with the texts of its visible controls, once
// each time that view changes (a new window, a stage change, an error tip). Typed passwords are
// printed masked.
//
// Threading: one thread at a time; reading a window's controls runs on that window's thread
// through the driver.

#include <map>
#include <string>

#include "kit/testing/TestDriver.h"

namespace orrin::demo {

class WindowPrinter {
 public:
  explicit WindowPrinter(kit::TestDriver& driver) : driver_(driver) {}

  // Prints every shown window whose view differs from the one printed last for it.
  void PrintChanges();
  // Prints every shown window, changed or not.
  void PrintAll();

 private:
  [[nodiscard]] std::wstring ViewOf(HWND window, const kit::WindowInfo& info);

  kit::TestDriver& driver_;
  std::map<HWND, std::wstring> printed_;
};

}  // namespace orrin::demo
