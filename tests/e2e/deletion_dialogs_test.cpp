// The account deletion request and its countdown dialog end to end against the account server:
// the typed confirmation, the request, the countdown ticking on the virtual clock, cancelling it
// from the account centre and from a login, and the completed view whether the dialog is up or not.

#include <chrono>
#include <cwchar>
#include <string>
#include <thread>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "net/ErrorCodeTable.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/FlowWindows.h"

namespace orrin::ui::e2e {
namespace {

constexpr wchar_t kDelete[] = L"delete_account";
constexpr wchar_t kTimer[] = L"deleted_timer";
constexpr wchar_t kCentre[] = L"AccountSetting";

class DeletionDialogsTest : public AccountWindowsTest {
 protected:
  HWND OpenDeleteDialog() {
    HWND centre = OpenCentre();
    EXPECT_NE(centre, nullptr);
    EXPECT_TRUE(driver_.Click(centre, L"del_acc_btn"));
    return WaitShown(kDelete);
  }

  void ExpectConfirmStep(HWND window) {
    EXPECT_TRUE(Read(window, L"confirm_delete").visible);
    EXPECT_FALSE(Read(window, L"verify_delete").visible);
    EXPECT_EQ(Read(window, L"delete_confirm_text").text, L"确认是否删除");
    const auto tips = Read(window, L"delete_tips_text1");
    EXPECT_EQ(tips.text, L"删除后，您的账号信息将全部清空且无法恢复");
    EXPECT_TRUE(tips.bkImage.empty());
    EXPECT_EQ(tips.fixedWidth, 350);
    EXPECT_EQ(tips.fixedHeight, 22);
    EXPECT_EQ(Read(window, L"delete_btn").padding, (kit::RECT{55, 40, 0, 0}));
  }

  [[nodiscard]] int64_t NowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.WallNow().time_since_epoch()).count();
  }

  [[nodiscard]] static std::wstring TimeText(int64_t seconds) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%03lld/%02lld/%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
  }

  // The three labels read "hours/minutes/seconds" within a few seconds of real time.
  [[nodiscard]] bool ShowsTime(HWND timer, const std::wstring& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::wstring shown;
    while (std::chrono::steady_clock::now() < deadline) {
      (void)driver_.PumpUntilIdle();
      shown = Read(timer, L"hours").text + L"/" + Read(timer, L"minute").text + L"/" + Read(timer, L"seconds").text;
      if (shown == expected) return true;
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "shows " << base::WideToUtf8(shown);
    return false;
  }

  // One second of the countdown: once its thread waits on the clock, the clock moves on.
  void Tick() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The flow's queue and the countdown both wait on the clock when all is quiet.
    while (clock_.WaiterCount() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  }

  [[nodiscard]] bool CountdownEnds() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (session::CSessionMgr::Instance().countdown.running && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    return !session::CSessionMgr::Instance().countdown.running;
  }

  // Schedules the logged-in account's deletion `seconds` from now in the session and starts the
  // countdown, as a login of a scheduled account does.
  void ScheduleIn(int64_t seconds) {
    auto& session = session::CSessionMgr::Instance();
    session.EditUser([&](net::UserInfo& user) { user.delete_timestamp = NowSeconds() + seconds; });
    session.StartDeleteAccountTimerThread();
  }

  [[nodiscard]] HWND WaitCompletedView() {
    HWND timer = WaitShown(kTimer);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (timer != nullptr && !Read(timer, L"delete_complete").visible &&
           std::chrono::steady_clock::now() < deadline) {
      (void)driver_.PumpUntilIdle();
      std::this_thread::sleep_for(1ms);
    }
    return timer;
  }
};

// Only the exact word moves on, and only the second delete click asks the server.
TEST_F(DeletionDialogsTest, TheTypedWordMustBeExactlyDelete) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delWord01", "secret123"));
  HWND window = OpenDeleteDialog();
  ASSERT_NE(window, nullptr);
  // The grey hint of the layout stays: it names the word to type.
  const FieldSetUp field[] = {{L"input_edit", L"Delete", 6, true}};
  ExpectFieldsSetUp(window, field);
  ExpectConfirmStep(window);
  ExpectReported("Open_CDeleteDlg");

  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  EXPECT_FALSE(Read(window, L"confirm_delete").visible);
  EXPECT_TRUE(Read(window, L"verify_delete").visible);
  // The field takes 6 characters, so "Delete" with anything after it cannot even be typed.
  for (const wchar_t* typed : {L"delete", L"DELETE", L"Deletf", L"Delet", L" Delet"}) {
    SCOPED_TRACE(base::WideToUtf8(typed));
    Retype(window, L"input_edit", typed);
    ASSERT_TRUE(driver_.Click(window, L"next_step"));
    EXPECT_TRUE(Read(window, L"verify_delete").visible);
    EXPECT_EQ(Read(window, L"delete_confirm_text").text, L"确认是否删除");
    ExpectNoTip(window);
  }
  Retype(window, L"input_edit", L"Delete");
  ASSERT_TRUE(driver_.Click(window, L"next_step"));
  EXPECT_TRUE(Read(window, L"confirm_delete").visible);
  EXPECT_FALSE(Read(window, L"verify_delete").visible);
  EXPECT_EQ(Read(window, L"delete_confirm_text").text, L"您已申请删除账号！");
  const auto tips = Read(window, L"delete_tips_text1");
  EXPECT_TRUE(tips.text.empty());
  EXPECT_EQ(tips.bkImageFile, L"Login/AccountSetting/deleted_keep.png");
  EXPECT_EQ(tips.fixedWidth, 355);
  EXPECT_EQ(tips.fixedHeight, 61);
  EXPECT_EQ(Read(window, L"delete_btn").padding, (kit::RECT{55, 16, 0, 0}));
  EXPECT_TRUE(Server().Requests().empty()) << "nothing is sent before the last click";

  // Leaving and coming back starts at the confirm step again; the typed word stays.
  ASSERT_TRUE(driver_.Click(window, L"not_delete"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  SwitchFlowTo(WndKind::DeleteAccount);
  ExpectConfirmStep(window);
  EXPECT_EQ(Read(window, L"input_edit").text, L"Delete");
  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  EXPECT_TRUE(Server().Requests().empty()) << "the first click after a show only confirms";
}

// A refused request leaves the dialog as it is, without a message; an accepted one starts the
// countdown, which ticks in the dialog, and cancelling returns to the centre.
TEST_F(DeletionDialogsTest, RequestCountdownAndCancelFromTheCentre) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delFlow01", "secret123"));
  HWND window = OpenDeleteDialog();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  ASSERT_TRUE(driver_.Type(window, L"input_edit", L"Delete"));
  ASSERT_TRUE(driver_.Click(window, L"next_step"));
  Server().InjectErrno(1);
  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  ExpectNoTip(window);
  EXPECT_TRUE(Visible(kDelete));
  UseClosedPort();
  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  ExpectNoTip(window);
  UseServer();
  EXPECT_EQ(session::CSessionMgr::Instance().User().delete_timestamp, 0);
  EXPECT_FALSE(session::CSessionMgr::Instance().countdown.running);

  ASSERT_TRUE(driver_.Click(window, L"delete_btn"));
  HWND timer = WaitShown(kTimer);
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(Visible(kDelete));
  EXPECT_TRUE(session::CSessionMgr::Instance().countdown.running);
  EXPECT_TRUE(Read(timer, L"delete_timer").visible);
  EXPECT_FALSE(Read(timer, L"delete_complete").visible);
  ExpectReported("Open_DeleteTimer_Ing");
  EXPECT_EQ(FlowWindows::Instance().dialogWnd.load(), timer);
  // The time left to the server's deletion date, a second less at each tick. (The server's clock
  // is not the virtual one: the difference is whatever it is.)
  const int64_t left = session::CSessionMgr::Instance().User().delete_timestamp - NowSeconds();
  ASSERT_GT(left, 3600);
  Tick();
  EXPECT_TRUE(ShowsTime(timer, TimeText(left - 1)));
  Tick();
  EXPECT_TRUE(ShowsTime(timer, TimeText(left - 2)));

  Server().InjectErrno(3100);
  ASSERT_TRUE(driver_.Click(timer, L"Cancel_delete"));
  ExpectTipAt(timer, L"Cancel_delete", net::ErrorCodeText(3100));
  EXPECT_TRUE(session::CSessionMgr::Instance().countdown.running);
  UseClosedPort();
  ASSERT_TRUE(driver_.Click(timer, L"Cancel_delete"));
  ExpectNoTip(timer);
  UseServer();
  listener_.Clear();
  ASSERT_TRUE(driver_.Click(timer, L"Cancel_delete"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_TRUE(CountdownEnds());
  EXPECT_EQ(session::CSessionMgr::Instance().User().delete_timestamp, 0);
  EXPECT_FALSE(Visible(kTimer));
  EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(DeletionDialogsTest, HoursShowThreeDigitsAndMinutesTwo) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delForm01", "secret123"));
  ScheduleIn(71 * 3600 + 5 * 60 + 10);
  HWND timer = Open(session::SessionMode::UserPage, WndKind::DeleteTimer, kTimer, 1);
  ASSERT_NE(timer, nullptr);
  Tick();
  EXPECT_TRUE(ShowsTime(timer, L"071/05/09"));
}

// A countdown that ends with the dialog up shows the completed view there; confirming returns to
// the login window without another logout.
TEST_F(DeletionDialogsTest, TheEndShowsTheCompletedViewThenTheLoginWindow) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delEnd01", "secret123"));
  ScheduleIn(4);
  HWND timer = Open(session::SessionMode::UserPage, WndKind::DeleteTimer, kTimer, 1);
  ASSERT_NE(timer, nullptr);
  for (int second = 0; second < 5 && session::CSessionMgr::Instance().countdown.running; ++second) {
    Tick();
  }
  ASSERT_TRUE(CountdownEnds());
  timer = WaitCompletedView();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(Read(timer, L"delete_complete").visible);
  EXPECT_FALSE(Read(timer, L"delete_timer").visible);
  ExpectReported("Open_DeleteTimer_Complete");
  EXPECT_TRUE(session::CSessionMgr::Instance().Token().empty()) << "the countdown logged the user out";
  ASSERT_TRUE(driver_.Click(timer, L"confirm_btn"));
  ASSERT_NE(WaitShown(L"login_normal"), nullptr);
  EXPECT_FALSE(Visible(kTimer));
}

// A countdown that ends while the dialog is hidden brings it up in its completed view.
TEST_F(DeletionDialogsTest, AnEndWhileTheDialogIsHiddenBringsItUpCompleted) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delHide01", "secret123"));
  ScheduleIn(4);
  HWND timer = Open(session::SessionMode::UserPage, WndKind::DeleteTimer, kTimer, 1);
  ASSERT_NE(timer, nullptr);
  SwitchFlowTo(WndKind::AccountSettings);
  ASSERT_FALSE(Visible(kTimer));
  for (int second = 0; second < 5 && session::CSessionMgr::Instance().countdown.running; ++second) {
    Tick();
  }
  ASSERT_TRUE(CountdownEnds());
  ASSERT_EQ(WaitCompletedView(), timer);
  EXPECT_TRUE(Read(timer, L"delete_complete").visible);
  EXPECT_FALSE(Visible(kCentre));
  // Closing the completed view returns to the login window too.
  ASSERT_TRUE(driver_.Click(timer, L"close_btn"));
  ASSERT_NE(WaitShown(L"login_normal"), nullptr);
}

// A countdown that ends before any countdown dialog was made (the centre is up) makes the dialog
// through the background window, and it opens straight in its completed view.
TEST_F(DeletionDialogsTest, AnEndBeforeAnyDialogExistsOpensItCompleted) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delNone01", "secret123"));
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_EQ(driver_.FindWindow(kTimer), nullptr);
  ASSERT_EQ(FlowWindows::Instance().dialogWnd.load(), nullptr);
  ScheduleIn(2);
  // Only the countdown waits on the clock here (the centre has no timer): each second goes by once
  // it waits, until it has ended.
  const auto watchdog = std::chrono::steady_clock::now() + 10s;
  while (session::CSessionMgr::Instance().countdown.running && std::chrono::steady_clock::now() < watchdog) {
    if (clock_.WaiterCount() == 0) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  }
  ASSERT_TRUE(CountdownEnds());
  HWND timer = WaitCompletedView();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(Read(timer, L"delete_complete").visible);
  EXPECT_FALSE(Read(timer, L"delete_timer").visible) << "the running view of an account that is gone";
  EXPECT_FALSE(Visible(kCentre));
  ExpectReported("Open_DeleteTimer_Complete");
  EXPECT_TRUE(session::CSessionMgr::Instance().Token().empty()) << "the countdown logged the user out";
  ASSERT_TRUE(driver_.Click(timer, L"close_btn"));
  ASSERT_NE(WaitShown(L"login_normal"), nullptr);
}

// In the user page, closing the running countdown goes back to the centre; the deletion stays
// scheduled and the countdown runs on, and the host hears nothing.
TEST_F(DeletionDialogsTest, InTheUserPageCloseReturnsToTheCentreAndTheCountdownRunsOn) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("delUser01", "secret123"));
  ScheduleIn(3600);
  listener_.Clear();
  HWND timer = Open(session::SessionMode::UserPage, WndKind::DeleteTimer, kTimer, 1);
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(driver_.Click(timer, L"close_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_FALSE(Visible(kTimer));
  EXPECT_FALSE(flow_->Ended());
  EXPECT_TRUE(session::CSessionMgr::Instance().countdown.running);
  EXPECT_NE(session::CSessionMgr::Instance().User().delete_timestamp, 0);
  EXPECT_FALSE(session::CSessionMgr::Instance().Token().empty());
  EXPECT_TRUE(listener_.Calls().empty());
  session::CSessionMgr::Instance().StopDeleteAccountTimerThread();
}

// In a login flow, closing the running countdown or cancelling the deletion finishes the login; the
// countdown keeps running after a close and ends with a cancellation.
TEST_F(DeletionDialogsTest, InALoginFlowCloseAndCancelBothFinishTheLogin) {
  struct Case {
    const char* label;
    const wchar_t* button;
    bool countdownKeepsRunning;
  };
  const Case cases[] = {
      {"close", L"close_btn", true},
      {"cancel", L"Cancel_delete", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(LogInAccount("delLogin0" + std::to_string(++n), "secret123"));
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().DeleteAccount(errnoValue));
    session::CSessionMgr::Instance().StartDeleteAccountTimerThread();
    listener_.Clear();
    HWND timer = Open(session::SessionMode::Login, WndKind::DeleteTimer, kTimer, 1);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(driver_.Click(timer, c.button));
    ASSERT_TRUE(flow_->Join());
    EXPECT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));
    EXPECT_TRUE(session::CSessionMgr::Instance().loggedIn);
    EXPECT_EQ(session::CSessionMgr::Instance().countdown.running.load(), c.countdownKeepsRunning);
    session::CSessionMgr::Instance().StopDeleteAccountTimerThread();
    session::CSessionMgr::Instance().StopHeartbeat();
  }
}

}  // namespace
}  // namespace orrin::ui::e2e
