// A game's own window, which the kit did not create, handed over by its X11 handle: the kit reads
// its geometry from the display and the flow's background window covers it exactly.

#include "DisplayFixture.h"
#include "kit/gtk/GtkBackend.h"
#include "kit/gtk/GtkDisplay.h"
#include "support/FlowThread.h"

// After the test headers: X11's headers define names such as None as macros.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orrin::ui::e2e {
namespace {

class HostWindowTest : public DisplayTest {
 protected:
  void TearDown() override {
    if (gameWindow_ != nullptr) {
      kit::gtk::GtkDisplay::Open()->Invoke([this] { gtk_widget_destroy(gameWindow_); });
    }
    DisplayTest::TearDown();
  }

  // A game window at 300,200 of 640 x 480, made outside the kit; its X11 handle.
  HWND OpenGameWindow() {
    Window xid = 0;
    kit::gtk::GtkDisplay::Open()->Invoke([this, &xid] {
      gameWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_decorated(GTK_WINDOW(gameWindow_), FALSE);
      gtk_window_move(GTK_WINDOW(gameWindow_), 300, 200);
      gtk_widget_set_size_request(gameWindow_, 640, 480);
      gtk_widget_show_all(gameWindow_);
      xid = gdk_x11_window_get_xid(gtk_widget_get_window(gameWindow_));
    });
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(xid));
  }

  GtkWidget* gameWindow_ = nullptr;  // display thread only
};

TEST_F(HostWindowTest, TheFlowsBackgroundCoversTheGamesWindow) {
  const HWND game = OpenGameWindow();
  ASSERT_NE(game, nullptr);
  ASSERT_FALSE(kit::IsWindow(game)) << "not a window of the kit";
  kit::RECT rect{};
  ASSERT_TRUE(WaitFor([&] {
    return kit::GetWindowRect(game, &rect) && rect == kit::RECT{300, 200, 940, 680};
  })) << rect.left
      << "," << rect.top << " " << kit::Width(rect) << "x" << kit::Height(rect);

  flow_.reset();
  auto flow = std::make_unique<orrin::test::FlowThread>(game, WndKind::NormalLogin);
  const HWND login = driver_.WaitForWindow(L"login_normal");
  ASSERT_NE(login, nullptr);
  const HWND background = driver_.FindWindow(L"Brumvel");
  ASSERT_NE(background, nullptr);
  const auto covering = driver_.ReadWindow(background);
  ASSERT_TRUE(covering.has_value());
  EXPECT_EQ(covering->rect, (kit::RECT{300, 200, 940, 680}));
  EXPECT_EQ(covering->owner, game);
  // The login window is centred over the game.
  kit::RECT shown{};
  kit::GetWindowRect(login, &shown);
  EXPECT_EQ((shown.left + shown.right) / 2, 620);
  EXPECT_EQ((shown.top + shown.bottom) / 2, 440);
  flow.reset();
  ASSERT_TRUE(driver_.PumpUntilIdle());
}

}  // namespace
}  // namespace orrin::ui::e2e
