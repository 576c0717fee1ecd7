#pragma once
// What the display tests share: the account-centre fixture (the account server in-process, the
// real skin, the virtual clock, the test driver, every SDK window kind registered) on the GTK
// backend. Without a display every test skips.
//
// Pictures: a window is rendered from its own control tree through the display's painter and
// compared with tests/display/reference/<name>.png: a pixel differs when one of its channels is
// off by more than kChannelTolerance, and a picture matches while at most kAllowedFraction of its
// pixels differ. Rectangles given as masks (pictures whose content the server makes anew each
// run) are left out of the comparison. ORRIN_UPDATE_REFERENCES=1 writes the references instead.
// Every picture taken is also written to the output folder for a person to look at.

#include <cairo.h>

#include <string>
#include <vector>

#include "AccountWindowsFixture.h"
#include "kit/gtk/CairoPainter.h"

namespace orrin::ui::e2e {

inline constexpr int kChannelTolerance = 48;
inline constexpr double kAllowedFraction = 0.01;

class DisplayTest : public AccountWindowsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // `window` drawn from its control tree on its thread.
  [[nodiscard]] kit::gtk::SurfacePtr Render(HWND window);
  // The rectangle of a control of `window`, for a mask.
  [[nodiscard]] kit::RECT RectOf(HWND window, const std::wstring& control);
  // Compares with the reference `name` (see above).
  void ExpectLooksLike(cairo_surface_t* picture, const std::string& name, const std::vector<kit::RECT>& masks = {});
  // Writes `picture` into the output folder as `name`.png; the path.
  static std::string Keep(cairo_surface_t* picture, const std::string& name);

  // Waits (in real time, pumping the driver) until `done` or 10 s have passed.
  bool WaitFor(const std::function<bool()>& done);
};

}  // namespace orrin::ui::e2e
