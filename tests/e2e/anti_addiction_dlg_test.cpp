// The play and pay notices through the test driver: which text each shows, the age read at every
// show, the statistics events, and where their buttons lead in each mode.

#include <gtest/gtest.h>

#include "ComplianceWindowsFixture.h"
#include "base/Text.h"
#include "ui/compliance/CAntiAddictionDlg.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"

namespace orrin::ui::test {
namespace {

// Each test sets the fake session (the user's age and the session mode), starts a flow on the play
// or pay kind of the anti-addiction notice, and checks the shown texts, the statistics counts and
// the next window through the driver. Both kinds appear as the one window named
// "login_AntiAddiction", so the window title is what tells them apart. Every case of a loop ends
// its flow with CloseFlow before the next one, because each case starts a flow of its own and a
// leftover flow would answer the next wait.
class AntiAddictionTest : public ComplianceWindowsTest {
 protected:
  HWND Open(WndKind kind) { return StartFlow(kind, L"login_AntiAddiction"); }

  // Which of the three texts are shown, as "can_not_play", "not_play_time" or "pay_tips" joined.
  std::wstring ShownTexts(HWND dialog) {
    // The three names are tried in a fixed order and joined with "+", so two visible texts give
    // "can_not_play+pay_tips" and none gives an empty string; a control the driver cannot find
    // counts as hidden.
    std::wstring shown;
    for (const wchar_t* name : {L"can_not_play", L"not_play_time", L"pay_tips"}) {
      const auto control = driver_.ReadControl(dialog, name);
      if (control && control->visible) {
        shown += shown.empty() ? name : std::wstring(L"+") + name;
      }
    }
    return shown;
  }

  void CloseFlow() {
    // Closing the background window is what ends the flow; FlowEnds then asserts that the flow's
    // thread has finished, so the next Open starts clean.
    kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }
};

TEST_F(AntiAddictionTest, ThePlayDialogShowsTheTextForTheAge) {
  struct Case {
    int age;
    const wchar_t* shown;
  };
  // The cases sit on both sides of the switch between 11 and 12, plus age 0 and 17, so the play
  // dialog must pick its text from the age alone.
  const Case cases[] = {
      {0, L"can_not_play"}, {8, L"can_not_play"}, {11, L"can_not_play"}, {12, L"not_play_time"}, {17, L"not_play_time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("age " + std::to_string(c.age));
    // The age is set before the flow starts, so the dialog reads this value when it is first
    // shown.
    session_.EditUser([&](net::UserInfo& user) { user.age = c.age; });
    const HWND dialog = Open(WndKind::AntiAddictionPlay);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ShownTexts(dialog), c.shown);
    const auto info = driver_.ReadWindow(dialog);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, L"AntiAddictionPlay");
    CloseFlow();
  }
}

TEST_F(AntiAddictionTest, ThePayDialogShowsThePaymentText) {
  session_.EditUser([&](net::UserInfo& user) { user.age = 11; });
  const HWND dialog = Open(WndKind::AntiAddictionPay);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ShownTexts(dialog), L"pay_tips");
  // With age 11 the pay dialog still reports only its own event; "Open_CanNotPlay" must stay at
  // zero.
  EXPECT_GE(reports_.Count("Open_CanNotPay"), 1);
  EXPECT_EQ(reports_.Count("Open_CanNotPlay"), 0);
  EXPECT_EQ(driver_.ReadWindow(dialog)->title, L"AntiAddictionPay");
  CloseFlow();
}

TEST_F(AntiAddictionTest, EveryShowReadsTheAgeAgainAndReportsAgain) {
  session_.EditUser([&](net::UserInfo& user) { user.age = 11; });
  const HWND dialog = Open(WndKind::AntiAddictionPlay);
  ASSERT_NE(dialog, nullptr);
  // Pumping lets the show's report arrive, giving the two counted below.
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const int opened = reports_.Count("Open_CanNotPlay");
  EXPECT_EQ(opened, 2) << "one at initialisation, one at the first show";
  EXPECT_EQ(ShownTexts(dialog), L"can_not_play");

  PostSwitch(WndKind::NormalLogin);
  ASSERT_NE(driver_.WaitForWindow(L"login_normal"), nullptr);
  // The age changes only while the dialog is hidden and the flow's thread waits in its loop, so
  // nothing reads the user record at the same moment.
  session_.EditUser([&](net::UserInfo& user) { user.age = 12; });  // the flow's thread is idle in its loop
  PostSwitch(WndKind::AntiAddictionPlay);
  // The handle is compared with the first one, so the dialog must be reused rather than rebuilt,
  // and the new text must come from reading age 12 again when it is shown.
  ASSERT_EQ(driver_.WaitForWindow(L"login_AntiAddiction"), dialog) << "the same dialog is shown again";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(ShownTexts(dialog), L"not_play_time");
  EXPECT_EQ(reports_.Count("Open_CanNotPlay"), opened + 1);
  CloseFlow();
}

TEST_F(AntiAddictionTest, BothButtonsOfThePayDialogEndTheFlow) {
  for (const wchar_t* button : {L"close_btn", L"Confirm_btn"}) {
    SCOPED_TRACE(base::WideToUtf8(button));
    // The mode is set again on every pass; with PayPage, either button must close every window and
    // end the flow without calling the host listener.
    session_.mode = SessionMode::PayPage;
    const HWND dialog = Open(WndKind::AntiAddictionPay);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(driver_.Click(dialog, button));
    ASSERT_TRUE(FlowEnds()) << "every window of the flow closes";
    EXPECT_TRUE(kit::EnumerateWindows().empty());
  }
  EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(AntiAddictionTest, ThePlayDialogsButtonsLeadToTheWindowOfTheMode) {
  struct Case {
    SessionMode mode;
    const wchar_t* button;
    const wchar_t* next;  // null: the dialog stays
  };
  // For Login, Downloader and UserPage, both buttons lead to that mode's window; for PayPage they
  // leave the dialog up, which the null next marks.
  const Case cases[] = {
      {SessionMode::Login, L"close_btn", L"login_normal"},
      {SessionMode::Login, L"Confirm_btn", L"login_normal"},
      {SessionMode::Downloader, L"Confirm_btn", L"download_login"},
      {SessionMode::Downloader, L"close_btn", L"download_login"},
      {SessionMode::UserPage, L"Confirm_btn", L"AccountSetting"},
      {SessionMode::UserPage, L"close_btn", L"AccountSetting"},
      {SessionMode::PayPage, L"Confirm_btn", nullptr},
      {SessionMode::PayPage, L"close_btn", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(std::wstring(c.button) + L" to " + (c.next ? c.next : L"nothing")));
    session_.mode = c.mode;
    session_.EditUser([&](net::UserInfo& user) { user.age = 12; });
    const HWND dialog = Open(WndKind::AntiAddictionPlay);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(driver_.Click(dialog, c.button));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    if (c.next == nullptr) {
      EXPECT_TRUE(IsShown(dialog));
    } else {
      EXPECT_NE(driver_.WaitForWindow(c.next), nullptr);
      EXPECT_FALSE(IsShown(dialog));
    }
    // The play dialog at most switches windows, so CloseFlow is still needed to end the case.
    EXPECT_FALSE(flow_->Ended()) << "the play dialog never ends the flow";
    CloseFlow();
  }
  EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(AntiAddictionTest, APlayDialogWithoutABackgroundWindowRunsANewFlowForItsTarget) {
  struct Case {
    SessionMode mode;
    const wchar_t* next;  // null: nothing happens
  };
  const Case cases[] = {
      {SessionMode::Login, L"login_normal"},
      {SessionMode::UserPage, L"AccountSetting"},
      {SessionMode::PayPage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.next ? c.next : L"nothing"));
    session_.mode = c.mode;
    const HWND dialog = StartFlow(
        [] {
          // A play dialog with a null parent, built on the flow's thread; ShowModal blocks that
          // thread until the WM_CLOSE posted to the dialog at the end of the case.
          auto* window = new CAntiAddictionDlg(nullptr, CAntiAddictionDlg::kPlayDialog);
          if (window->CreateAndShow()) {
            (void)window->ShowModal();
          }
        },
        L"login_AntiAddiction");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(driver_.Click(dialog, L"Confirm_btn"));
    if (c.next != nullptr) {
      const HWND next = driver_.WaitForWindow(c.next);
      ASSERT_NE(next, nullptr);
      // The dialog had no background window, so any background seen now belongs to the flow the
      // button started for the target window.
      EXPECT_NE(Background(), nullptr) << "a new flow of its own";
      kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
      ASSERT_TRUE(driver_.WaitForWindowGone(next));
    } else {
      ASSERT_TRUE(driver_.PumpUntilIdle());
      // In PayPage mode no new flow is started, so no background window appears.
      EXPECT_EQ(Background(), nullptr);
    }
    EXPECT_TRUE(IsShown(dialog));
    kit::PostMessageW(dialog, kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }
}

}  // namespace
}  // namespace orrin::ui::test
