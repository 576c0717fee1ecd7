// The QQ login window on a real X server: its web view sits in the window's own child layer, the
// account server's page loads in it and the player sees the page where the skin puts the browser.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "DisplayFixture.h"
#include "WebLoginTestHelpers.h"
#include "kit/gtk/testing/DisplayObserver.h"
#include "net/TlsTrust.h"
#include "ui/web/WebWindows.h"

namespace orrin::ui::e2e {
namespace {

using namespace std::chrono_literals;

// Counts the distinct colours inside `rect` of `picture`: a page that was drawn has many, an
// empty layer one.
int ColoursIn(cairo_surface_t* picture, const kit::RECT& rect) {
  cairo_surface_flush(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  std::vector<uint32_t> seen;
  for (int y = std::max(0, static_cast<int>(rect.top)); y < std::min(height, static_cast<int>(rect.bottom)); y += 2) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = std::max(0, static_cast<int>(rect.left)); x < std::min(width, static_cast<int>(rect.right)); x += 2) {
      const uint32_t colour = row[x] & 0x00FFFFFFu;
      if (std::find(seen.begin(), seen.end(), colour) == seen.end()) {
        seen.push_back(colour);
      }
    }
  }
  return static_cast<int>(seen.size());
}

class WebWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    WireWebWindows();
    net::SetConfiguredCaFile(Server().CaFile());
  }

  void TearDown() override {
    net::SetConfiguredCaFile({});
    DisplayTest::TearDown();
  }
};

TEST_F(WebWindowTest, TheQqPageShowsInsideItsWindow) {
  const HWND qq = Open(session::SessionMode::Login, WndKind::QQLogin, L"login_qq",
                       AddressBuffer(Server().BaseUrl() + "/third/qqWebLogin?bind=0"));
  ASSERT_NE(qq, nullptr);
  // The first page also starts the engine's processes.
  const auto end = std::chrono::steady_clock::now() + 60s;
  bool loaded = false;
  while (!loaded && std::chrono::steady_clock::now() < end) {
    (void)driver_.PumpUntilIdle();
    const auto browser = driver_.ReadControl(qq, L"browser");
    loaded = browser && browser->documentComplete;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(loaded) << "the QQ page did not load in the web view";
  ASSERT_TRUE(WaitFor([qq] { return kit::gtk::DisplayObserver(*kit::gtk::ActiveGtkBackend()).IsOnScreen(qq); }));
  const kit::RECT browser = RectOf(qq, L"browser");
  kit::gtk::SurfacePtr onScreen;
  // The web process paints the page shortly after it reports the document finished.
  ASSERT_TRUE(WaitFor([&] {
    onScreen = kit::gtk::DisplayObserver(*kit::gtk::ActiveGtkBackend()).CaptureFromScreen(qq);
    return onScreen != nullptr && ColoursIn(onScreen.get(), browser) > 8;
  })) << "the browser's rectangle shows no page";
  Keep(onScreen.get(), "qq_page_on_screen");
}

}  // namespace
}  // namespace orrin::ui::e2e
