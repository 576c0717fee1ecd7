// The background window of a flow: switching between children, closing, logging out, the host
// window, and flows that have nothing to show.

#include <optional>

#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "FrameworkFixture.h"
#include "session/CSessionMgr.h"
#include "support/RecordingListener.h"

namespace orrin::ui::test {
namespace {

using session::CSessionMgr;
using session::SessionMode;

using BackgroundWindowTest = FrameworkTest;

// The flow shows only the phone login window; each posted switch names no registered window, and
// after it the set of windows and the phone child's visibility must be exactly as before.
TEST_F(BackgroundWindowTest, ASwitchToAValueWithoutAWindowChangesNothing) {
  Flow flow(nullptr, WndKind::PhoneLogin);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  const HWND phone = driver_.WaitForWindow(L"login_phone");
  ASSERT_TRUE(background && phone);
  // Snapshot taken once both windows exist, so a window created by a rejected switch and left
  // behind makes the comparison below fail.
  const auto windows = EnumerateWindows();

  // Calendar is a kind, but no window is registered for it; the last value would wrap to
  // NormalLogin if it were narrowed to an int.
  for (const WPARAM kind : {WPARAM{0}, WPARAM{19}, static_cast<WPARAM>(WndKind::Calendar), (WPARAM{1} << 32) + 1}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, kind, 0));
    // PumpUntilIdle returns only after the posted switch has been handled, so the checks that
    // follow see its effect.
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_EQ(EnumerateWindows(), windows);
    EXPECT_TRUE(IsWindowVisible(phone));
  }
  // No NormalLogin object was ever made, so the last value did not reach the factory as
  // NormalLogin.
  EXPECT_TRUE(Logs(WndKind::NormalLogin).empty());
  // One WM_SHOWWINDOW: the phone child was shown once at start and no rejected switch showed it
  // again.
  EXPECT_EQ(Logs(WndKind::PhoneLogin).at(0)->Count(WM_SHOWWINDOW), 1);
  // Closing the background window ends the flow and Join waits for its thread; without this the
  // fixture's teardown would find windows left.
  PostMessageW(background, WM_CLOSE, 0, 0);
  ASSERT_TRUE(flow.Join());
}

// The flow starts with argument 5, text is typed, then the flow switches to PhoneLogin with 7 and
// back with 0; the first login object must be reused, not rebuilt.
TEST_F(BackgroundWindowTest, SwitchingAwayAndBackReShowsTheSameChildWithItsText) {
  Flow flow(nullptr, WndKind::NormalLogin, 5);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  const HWND login = driver_.WaitForWindow(L"login_normal");
  ASSERT_TRUE(background && login);
  // The typed text is the mark that proves the window shown later is the same object.
  ASSERT_TRUE(driver_.Type(login, L"accEdit", L"player01"));

  ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::PhoneLogin), 7));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const HWND phone = driver_.FindWindow(L"login_phone");
  EXPECT_TRUE(IsWindowVisible(phone));
  // Switching away hides the previous child but keeps its window alive.
  EXPECT_TRUE(IsWindow(login));
  EXPECT_FALSE(IsWindowVisible(login));

  ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::NormalLogin), 0));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  // Exactly one login_normal window, and it is the first one: switching back made no second
  // object.
  EXPECT_EQ(driver_.FindWindows(L"login_normal"), std::vector<HWND>{login});
  EXPECT_TRUE(IsWindowVisible(login));
  EXPECT_FALSE(IsWindowVisible(phone));
  EXPECT_EQ(driver_.ReadControl(login, L"accEdit")->text, L"player01");

  ASSERT_EQ(Logs(WndKind::NormalLogin).size(), 1u);
  using Switches = std::vector<std::pair<LPARAM, bool>>;
  // Each pair is (argument, created): the first switch carried the flow's 5 and created the
  // window, and the switch back carried 0 and found it existing, hence false.
  EXPECT_EQ(Logs(WndKind::NormalLogin)[0]->Switches(), (Switches{{5, true}, {0, false}}));
  EXPECT_EQ(Logs(WndKind::PhoneLogin).at(0)->Switches(), (Switches{{7, true}}));

  // A child is a popup owned by the background window, titled with its kind's name, with
  // WS_EX_TOOLWINDOW as its only extended style.
  const auto info = driver_.ReadWindow(login);
  EXPECT_EQ(info->title, L"NormalLogin");
  EXPECT_EQ(info->owner, background);
  EXPECT_NE(info->style & WS_POPUP, 0u);
  EXPECT_EQ(info->exStyle, WS_EX_TOOLWINDOW);
  PostMessageW(background, WM_CLOSE, 0, 0);
  ASSERT_TRUE(flow.Join());
}

// Three children exist when the close arrives: the first one and two more from switches posted
// back to back and handled in order.
TEST_F(BackgroundWindowTest, CloseReachesEveryChildOnceAndEndsTheFlowWithItsCode) {
  Flow flow(nullptr, WndKind::NormalLogin);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  ASSERT_NE(driver_.WaitForWindow(L"login_normal"), nullptr);
  for (const WndKind kind : {WndKind::PhoneLogin, WndKind::AccountSettings}) {
    ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(kind), 0));
  }
  ASSERT_TRUE(driver_.PumpUntilIdle());

  // The wParam of WM_CLOSE becomes the flow's exit code, read through Code after Join.
  ASSERT_TRUE(PostMessageW(background, WM_CLOSE, 7, 0));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(flow.Code(), 7);
  // Each child, shown or hidden, gets exactly one WM_CLOSE and is deleted; its ChildLog outlives
  // the window, so Deleted can still be read.
  for (const WndKind kind : {WndKind::NormalLogin, WndKind::PhoneLogin, WndKind::AccountSettings}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_EQ(Logs(kind).size(), 1u);
    EXPECT_EQ(Logs(kind)[0]->Count(WM_CLOSE), 1);
    EXPECT_TRUE(Logs(kind)[0]->Deleted());
  }
  // Not even the background window may remain.
  EXPECT_TRUE(EnumerateWindows().empty());
}

// One return path: the mode at the start, the message posted, the flow's first kind, the login
// kind expected afterwards, the mode expected afterwards and the host calls expected.
struct ReturnCase {
  const char* name;
  SessionMode mode;
  UINT message;
  WndKind first;
  WndKind login;
  SessionMode modeAfter;
  std::vector<std::string> hostCalls;
};

TEST_F(BackgroundWindowTest, LogoutAndReloginCloseEveryChildAndShowTheLoginWindowOfTheMode) {
  const ReturnCase cases[] = {
      {"logout from the account centre",
       SessionMode::UserPage,
       WM_SDK_LOGOUT,
       WndKind::AccountSettings,
       WndKind::NormalLogin,
       SessionMode::Login,
       {"OnLogoutResult(true)"}},
      {"logout in the downloader",
       SessionMode::Downloader,
       WM_SDK_LOGOUT,
       WndKind::DownloadWnd,
       WndKind::DownloadWnd,
       SessionMode::Downloader,
       {"OnLogoutResult(true)"}},
      {"relogin after the payment page",
       SessionMode::PayPage,
       WM_SDK_RELOGIN,
       WndKind::AccountSettings,
       WndKind::NormalLogin,
       SessionMode::Login,
       {}},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new listener for each case, attached before the flow starts and detached at the end, so
    // calls from one case never show in another.
    orrin::test::RecordingListener host;
    CSessionMgr::Instance().AttachHost(&host);
    CSessionMgr::Instance().mode = c.mode;
    // Logs pile up over the cases, so the count of login objects is checked against this starting
    // value.
    const size_t loginsBefore = Logs(c.login).size();
    Flow flow(nullptr, c.first);
    const HWND background = driver_.WaitForWindow(L"Brumvel");
    ASSERT_NE(driver_.WaitForWindow(ClassOf(c.first)), nullptr);
    ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::PhoneLogin), 0));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    // Both children that exist before the message; their logs are held here so they can be read
    // after the windows delete themselves.
    const auto closing = {Logs(c.first).back(), Logs(WndKind::PhoneLogin).back()};

    ASSERT_TRUE(PostMessageW(background, c.message, 0, 0));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    for (const auto& child : closing) {
      // Each child gets exactly one WM_CLOSE, with wParam 1.
      EXPECT_EQ(child->CloseCodes(), std::vector<WPARAM>{1});
      EXPECT_TRUE(child->Deleted());
    }
    // In the downloader case the login kind is also the first kind, so the first window counts
    // too: 0 before, 1 after the start, 2 after the logout.
    ASSERT_EQ(Logs(c.login).size(), loginsBefore + (c.login == c.first ? 2 : 1)) << "a new login window";
    const auto logins = driver_.FindWindows(ClassOf(c.login));
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(IsWindowVisible(logins[0]));
    // Leaving UserPage or PayPage sets Login mode, while Downloader mode stays as it is.
    EXPECT_EQ(CSessionMgr::Instance().mode, c.modeAfter);
    // Both logouts report OnLogoutResult(true) to the host; a relogin reports nothing.
    EXPECT_EQ(host.Calls(), c.hostCalls);

    PostMessageW(background, WM_CLOSE, 0, 0);
    ASSERT_TRUE(flow.Join());
    // The listener is local to this iteration, so the session singleton must drop it before it
    // goes out of scope.
    CSessionMgr::Instance().AttachHost(nullptr);
  }
}

// Without a window to show, a flow ends at once instead of waiting for a close nobody can ask for.
TEST_F(BackgroundWindowTest, AFlowWithNothingToShowEndsWithCodeZero) {
  struct Case {
    const char* name;
    WndKind first;
    std::optional<ChildSetup> calendar;  // the Calendar kind's window, if registered
    bool logout;
  };
  const Case cases[] = {
      {"first kind without a window", WndKind::Calendar, std::nullopt, false},
      {"first window without its layout", WndKind::Calendar, ChildSetup{L"Calendar", L"missing.xml"}, false},
      {"no login window after a logout", WndKind::AccountSettings, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calendar is unregistered at the start of every case so an earlier case's registration never
    // carries over.
    UnregisterWindowKind(WndKind::Calendar);
    if (c.calendar) {
      Register(WndKind::Calendar, *c.calendar);
    }
    // With NormalLogin unregistered, a logout from UserPage finds no login window to show.
    if (c.logout) {
      CSessionMgr::Instance().mode = SessionMode::UserPage;
      UnregisterWindowKind(WndKind::NormalLogin);
    }
    Flow flow(nullptr, c.first);
    // Only the logout case ever shows a window; in the other two the flow ends by itself and Join
    // is reached without any message.
    if (c.logout) {
      const HWND background = driver_.WaitForWindow(L"Brumvel");
      ASSERT_NE(driver_.WaitForWindow(ClassOf(c.first)), nullptr);
      ASSERT_TRUE(PostMessageW(background, WM_SDK_LOGOUT, 0, 0));
    }
    ASSERT_TRUE(flow.Join());
    // Code 0 in every case, since no WM_CLOSE carrying a code was posted.
    EXPECT_EQ(flow.Code(), 0);
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_TRUE(EnumerateWindows().empty());
  }
}

// The Calendar layout file is never written to the skin, so creating that child fails.
TEST_F(BackgroundWindowTest, AChildThatCannotBeCreatedLeavesThePreviousOneShown) {
  Register(WndKind::Calendar, {L"Calendar", L"missing.xml"});
  Flow flow(nullptr, WndKind::NormalLogin);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  const HWND login = driver_.WaitForWindow(L"login_normal");
  ASSERT_TRUE(background && login);

  ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::Calendar), 0));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(IsWindowVisible(login));
  // The Calendar object was made and then deleted, while the login child stays visible.
  ASSERT_EQ(Logs(WndKind::Calendar).size(), 1u);
  EXPECT_TRUE(Logs(WndKind::Calendar)[0]->Deleted());

  // The flow goes on and ends normally: the failed child is not among the children it closes.
  ASSERT_TRUE(PostMessageW(background, WM_SDK_SWITCH, static_cast<WPARAM>(WndKind::PhoneLogin), 0));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_FALSE(IsWindowVisible(login));
  ASSERT_TRUE(PostMessageW(background, WM_CLOSE, 4, 0));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(flow.Code(), 4);
  // NormalLogin was closed once at the end; the deleted Calendar object got no close.
  EXPECT_EQ(Logs(WndKind::NormalLogin).at(0)->Count(WM_CLOSE), 1);
}

// The host window runs on the test thread, so it handles messages only while this thread pumps.
TEST_F(BackgroundWindowTest, TheBackgroundWindowCoversItsHostAndKeepsItDisabledWhileTheFlowRuns) {
  // The background window must take this rectangle exactly: 100, 80 to 1380, 880.
  const RECT hostRect{100, 80, 1380, 880};
  const auto host = OpenHost(hostRect);
  Flow flow(host->GetHWND(), WndKind::NormalLogin);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  ASSERT_NE(driver_.WaitForWindow(L"login_normal"), nullptr);
  ASSERT_TRUE(driver_.PumpUntilIdle());

  const auto info = driver_.ReadWindow(background);
  EXPECT_EQ(info->rect, hostRect);
  EXPECT_EQ(info->owner, host->GetHWND());
  EXPECT_EQ(info->title, L"Brumvel");
  // With the visible and disabled bits masked off, the style is WS_POPUP alone, without frame or
  // caption.
  EXPECT_EQ(info->style & ~(WS_VISIBLE | WS_DISABLED), WS_POPUP);
  EXPECT_EQ(info->exStyle, WS_EX_TOOLWINDOW);
  // The host is disabled while the flow runs and enabled again once the flow has ended and the
  // test thread has pumped.
  EXPECT_FALSE(IsWindowEnabled(host->GetHWND()));
  // FlowWindows keeps the background window's handle in an atomic, so the test thread reads it
  // with load.
  EXPECT_EQ(ui::FlowWindows::Instance().backgroundWnd.load(), background);

  ASSERT_TRUE(PostMessageW(background, WM_CLOSE, 3, 0));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(flow.Code(), 3);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(host->GetHWND()));
}

// Without a host the background window has no owner, is a visible popup with a minimize box and
// has no extended style.
TEST_F(BackgroundWindowTest, WithoutAHostTheBackgroundWindowIsAVisiblePopupOfItsOwn) {
  Flow flow(nullptr, WndKind::NormalLogin);
  const HWND background = driver_.WaitForWindow(L"Brumvel");
  ASSERT_NE(background, nullptr);
  const auto info = driver_.ReadWindow(background);
  EXPECT_EQ(info->owner, nullptr);
  EXPECT_EQ(info->style & ~WS_DISABLED, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX);
  EXPECT_EQ(info->exStyle, 0u);
  EXPECT_EQ(ui::FlowWindows::Instance().backgroundWnd.load(), background);
  PostMessageW(background, WM_CLOSE, 0, 0);
  ASSERT_TRUE(flow.Join());
}

}  // namespace
}  // namespace orrin::ui::test
