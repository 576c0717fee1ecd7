// The real login window on a real X server, driven through the X server the way a player drives
// it (xdotool): typing into its fields (Chinese included, through the entries' input method),
// clicking 登 录, dragging the window by its caption. What the X server shows is what the window
// drew.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "DisplayFixture.h"
#include "base/Text.h"
#include "kit/gtk/testing/DisplayObserver.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

class XSessionTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  static bool Xdo(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

  // The login window, shown on the X server with its fields in place.
  HWND OpenLoginOnScreen() {
    const HWND login = Open(SessionMode::Login, WndKind::NormalLogin, L"login_normal");
    EXPECT_NE(login, nullptr);
    if (login == nullptr) {
      return nullptr;
    }
    EXPECT_TRUE(
        WaitFor([login] { return kit::gtk::DisplayObserver(*kit::gtk::ActiveGtkBackend()).IsOnScreen(login); }));
    // The first paint has gone to the screen and put the entries over the fields.
    EXPECT_TRUE(driver_.PumpUntilIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return login;
  }

  kit::POINT ScreenCentreOf(HWND window, const std::wstring& control) {
    kit::RECT rect{};
    kit::GetWindowRect(window, &rect);
    const kit::RECT inside = RectOf(window, control);
    return kit::POINT{rect.left + (inside.left + inside.right) / 2, rect.top + (inside.top + inside.bottom) / 2};
  }

  bool ClickAt(kit::POINT point) {
    return Xdo("mousemove --sync " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
  }

  bool FieldReads(HWND window, const std::wstring& field, const std::wstring& text) {
    return WaitFor([&] {
      const auto state = driver_.ReadControl(window, field);
      return state && state->text == text;
    });
  }
};

TEST_F(XSessionTest, TheScreenShowsWhatTheWindowDrew) {
  const HWND login = OpenLoginOnScreen();
  ASSERT_NE(login, nullptr);
  const auto onScreen = kit::gtk::DisplayObserver(*kit::gtk::ActiveGtkBackend()).CaptureFromScreen(login);
  ASSERT_NE(onScreen, nullptr);
  Keep(onScreen.get(), "login_on_screen");
  // The entries over the two fields are GTK's own drawing: those two rectangles are left out.
  const auto drawn = Render(login);
  ASSERT_NE(drawn, nullptr);
  const std::string reference = Keep(drawn.get(), "login_drawn");
  (void)reference;
  ExpectLooksLike(onScreen.get(), "login", {RectOf(login, L"accEdit"), RectOf(login, L"pswEdit")});
}

TEST_F(XSessionTest, APlayerTypesClicksLogInAndTheHostHearsIt) {
  // An adult with a verified real name, logged out again: the window logs in for real.
  ASSERT_NO_FATAL_FAILURE(LogInAccount("xplayer01", "secret123"));
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().RealAuthentication(errnoValue, "张三", "110105199003071239"));
  ASSERT_EQ(errnoValue, 0);
  session::CSessionMgr::Instance().ResetUserData();
  ASSERT_TRUE(session::SessionApi::Instance().GetPublicKey(errnoValue));

  const HWND login = OpenLoginOnScreen();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(ClickAt(ScreenCentreOf(login, L"accEdit")));
  // Chinese through the entry's input method reaches the window's field.
  ASSERT_TRUE(Xdo("type --delay 40 '张三'"));
  EXPECT_TRUE(FieldReads(login, L"accEdit", L"张三"));
  ASSERT_TRUE(Xdo("key --delay 40 ctrl+a BackSpace"));
  EXPECT_TRUE(FieldReads(login, L"accEdit", L""));
  ASSERT_TRUE(Xdo("type --delay 40 xplayer01"));
  EXPECT_TRUE(FieldReads(login, L"accEdit", L"xplayer01"));
  ASSERT_TRUE(ClickAt(ScreenCentreOf(login, L"pswEdit")));
  ASSERT_TRUE(Xdo("type --delay 40 secret123"));
  EXPECT_TRUE(FieldReads(login, L"pswEdit", L"secret123"));
  const auto typed = kit::gtk::DisplayObserver(*kit::gtk::ActiveGtkBackend()).CaptureFromScreen(login);
  ASSERT_NE(typed, nullptr);
  Keep(typed.get(), "login_typed_on_screen");

  ASSERT_TRUE(ClickAt(ScreenCentreOf(login, L"LoginPolicy")));
  ASSERT_TRUE(WaitFor([&] {
    const auto policy = driver_.ReadControl(login, L"ck_sel_protocol");
    return policy && policy->selected == true;
  }));
  ASSERT_TRUE(ClickAt(ScreenCentreOf(login, L"ConfirmLogin")));
  ASSERT_TRUE(WaitFor([&] { return flow_->Ended(); })) << "the login window did not finish";
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)"}));
  EXPECT_EQ(session::CSessionMgr::Instance().User().username, "xplayer01");
}

TEST_F(XSessionTest, ADragOnTheCaptionMovesTheWindow) {
  const HWND login = OpenLoginOnScreen();
  ASSERT_NE(login, nullptr);
  kit::RECT before{};
  kit::GetWindowRect(login, &before);
  const int x = before.left + 200;
  const int y = before.top + 20;  // the caption band is the top 52 pixels
  ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the press reaches the window's thread
  for (int step = 1; step <= 6; ++step) {
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(x + 10 * step) + " " + std::to_string(y + 8 * step)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Xdo("mouseup 1"));
  const bool moved = WaitFor([&] {
    kit::RECT now{};
    kit::GetWindowRect(login, &now);
    return now.left == before.left + 60 && now.top == before.top + 48;
  });
  kit::RECT after{};
  kit::GetWindowRect(login, &after);
  EXPECT_TRUE(moved) << "from " << before.left << "," << before.top << " to " << after.left << "," << after.top;
  EXPECT_EQ(kit::Width(after), kit::Width(before));
}

}  // namespace
}  // namespace orrin::ui::e2e

namespace orrin::ui::e2e {
namespace {

// The entries over the fields carry the fields' set-up: place, limit, mask, hint, tab; text the
// window sets itself shows in them.
TEST_F(XSessionTest, EachFieldHasAnEntryWithItsSetUp) {
  const HWND window = Open(SessionMode::Login, WndKind::ImmediateRegister, L"ImmRegister");
  ASSERT_NE(window, nullptr);
  const kit::gtk::DisplayObserver display(*kit::gtk::ActiveGtkBackend());
  std::vector<kit::gtk::ShownEntry> entries;
  ASSERT_TRUE(WaitFor([&] { return (entries = display.EntriesOf(window)).size() == 3; }));
  for (const std::wstring field : {L"accEdit", L"pswEdit", L"pswConfirmEdit"}) {
    SCOPED_TRACE(base::WideToUtf8(field));
    const auto control = driver_.ReadControl(window, field);
    ASSERT_TRUE(control.has_value());
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const kit::gtk::ShownEntry& entry) { return entry.rect == control->rect; });
    ASSERT_NE(it, entries.end()) << "no entry over the field";
    EXPECT_TRUE(it->visible);
    EXPECT_EQ(it->hint, control->hint);
    EXPECT_EQ(it->maxLength, control->limit);
    EXPECT_EQ(it->masked, control->password);
    EXPECT_EQ(it->wantsTab, control->wantTab);
    EXPECT_TRUE(it->editable);
  }
  // Text the window puts into a field itself appears in its entry.
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"player09"));
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& entry : display.EntriesOf(window)) {
      if (entry.text == L"player09") {
        return true;
      }
    }
    return false;
  }));
}

}  // namespace
}  // namespace orrin::ui::e2e
