// Child windows: where they appear (centred on the background window, on the page they replace in
// downloader mode, or on the screen) and the downloader's drag area.

#include <optional>

#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "FrameworkFixture.h"
#include "session/CSessionMgr.h"

namespace orrin::ui::test {
namespace {

using session::CSessionMgr;
using session::SessionMode;

using ChildWindowTest = FrameworkTest;

constexpr int kChildWidth = 301;  // child.xml
constexpr int kChildHeight = 201;
constexpr int kBigWidth = 501;  // child_big.xml
constexpr int kBigHeight = 301;

RECT At(POINT topLeft, int width, int height) {
  return RECT{topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
}

// The first child is centred on the background window, which covers the host; without a host the
// background window has no rectangle and the child is centred on the screen (1920 x 1080).
TEST_F(ChildWindowTest, TheFirstChildIsCentredOnTheHostOrOnTheScreen) {
  struct Case {
    const char* name;
    std::optional<RECT> host;
    POINT expected;
  };
  const Case cases[] = {
      {"host", RECT{101, 51, 901, 651}, {501 - 150, 351 - 100}},
      {"host across the screen's origin", RECT{-301, -100, 300, 500}, {0 - 150, 200 - 100}},
      {"no host", std::nullopt, {(1920 - kChildWidth) / 2, (1080 - kChildHeight) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto host = c.host ? OpenHost(*c.host) : nullptr;
    Flow flow(host ? host->GetHWND() : nullptr, WndKind::NormalLogin);
    const HWND login = driver_.WaitForWindow(L"login_normal");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(driver_.ReadWindow(login)->rect, At(c.expected, kChildWidth, kChildHeight));
    PostMessageW(driver_.FindWindow(L"Brumvel"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(flow.Join());
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// In downloader mode the whole login page can be dragged (except its controls), and the page that
// replaces it appears centred on it wherever it was dragged to. In login mode a page can only be
// dragged from its layout's caption band (none here), and every page is centred on the background
// window.
TEST_F(ChildWindowTest, TheNextPageIsCentredOnThePageItReplacesOnlyInDownloaderMode) {
  struct Case {
    SessionMode mode;
    WndKind login;
    bool draggable;
    RECT expected;  // of the next page
  };
  // The host, and so the background window, is 0, 0, 1280, 800; the login page starts centred on
  // it at 490, 300 and is moved by 100, -50.
  const Case cases[] = {
      {SessionMode::Downloader, WndKind::DownloadWnd, true,
       At({(590 + 891) / 2 - kBigWidth / 2, (250 + 451) / 2 - kBigHeight / 2}, kBigWidth, kBigHeight)},
      {SessionMode::Login, WndKind::NormalLogin, false,
       At({640 - kBigWidth / 2, 400 - kBigHeight / 2}, kBigWidth, kBigHeight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    CSessionMgr::Instance().mode = c.mode;
    const auto host = OpenHost(RECT{0, 0, 1280, 800});
    Flow flow(host->GetHWND(), c.login);
    const HWND background = driver_.WaitForWindow(L"Brumvel");
    const HWND login = driver_.WaitForWindow(ClassOf(c.login));
    ASSERT_TRUE(background && login);
    ASSERT_EQ(driver_.ReadWindow(login)->rect, At({490, 300}, kChildWidth, kChildHeight));

    EXPECT_FALSE(driver_.Drag(login, POINT{30, 120}, 100, -50)) << "a button is never a drag area";
    const auto dragged = driver_.Drag(login, POINT{30, 170}, 100, -50);
    EXPECT_EQ(static_cast<bool>(dragged), c.draggable) << dragged.error;
    if (!c.draggable) {
      ASSERT_TRUE(
          driver_.RunOnWindowThread(login, [login] { MoveWindow(login, 590, 250, kChildWidth, kChildHeight, false); }));
    }
    ASSERT_EQ(driver_.ReadWindow(login)->rect, At({590, 250}, kChildWidth, kChildHeight));

    ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::DownloadProgress), 0));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    const HWND next = driver_.FindWindow(L"download_progress");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(driver_.ReadWindow(next)->rect, c.expected);
    EXPECT_EQ(ui::FlowWindows::Instance().downloaderChild, c.mode == SessionMode::Downloader ? next : nullptr);

    PostMessageW(background, WM_CLOSE, 0, 0);
    ASSERT_TRUE(flow.Join());
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ui::FlowWindows::Instance().downloaderChild = nullptr;
  }
}

}  // namespace
}  // namespace orrin::ui::test
