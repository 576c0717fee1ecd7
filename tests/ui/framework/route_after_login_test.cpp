// What follows a login step, for every mode and outcome, and the deletion countdown on the
// virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/VirtualClock.h"
#include "session/CSessionMgr.h"
#include "ui/framework/CountdownWindows.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/WndKind.h"
#include "support/RecordingListener.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/WindowApi.h"
#include "kit/WindowImplBase.h"

namespace orrin::session {
using ui::WndKind;
namespace {

using namespace std::chrono_literals;

// A window without controls on the test thread; messages posted to it wait in this thread's queue.
class ProbeWindow final : public kit::WindowImplBase {
 public:
  std::wstring GetWindowClassName() const override { return L"probe"; }
};

// One call of the background window runner: the host, the kind as an int and the argument.
struct RunnerCall {
  HWND host;
  int kind;
  void* argument;
};
// Globals, because the runner and the meeting point are plain function pointers with no context;
// SetUp and every case clear them.
std::vector<RunnerCall> g_runs;
// Returns 0 without starting a flow, so a new flow is only recorded.
int RecordRun(HWND host, int kind, void* argument) {
  g_runs.push_back({host, kind, argument});
  return 0;
}
std::vector<std::pair<HWND, bool>> g_meetings;
void RecordMeeting(HWND window, bool loginFinished) { g_meetings.emplace_back(window, loginFinished); }

class RouteTest : public ::testing::Test {
 protected:
  // The probe window lives on the test thread, so messages RouteAfterLogin posts to it wait in
  // this thread's queue until Posted drains them.
  void SetUp() override {
    window_.Create(nullptr, L"", 0, 0);
    ASSERT_TRUE(kit::IsWindow(window_.GetHWND()));
    session_.AttachHost(&listener_);
    ui::SetBackgroundWindowRunner(&RecordRun);
    ui::SetDownloadMeetingPoint(&RecordMeeting);
    g_runs.clear();
    g_meetings.clear();
  }
  // The countdown thread and heartbeat are stopped before the hooks are removed and the user data
  // reset, so the singleton starts the next test clean.
  void TearDown() override {
    session_.StopDeleteAccountTimerThread();
    session_.StopHeartbeat();
    ui::SetBackgroundWindowRunner(nullptr);
    ui::SetDownloadMeetingPoint(nullptr);
    session_.AttachHost(nullptr);
    session_.ResetUserData();
  }

  // The messages waiting for the probe window, as "message(wParam,lParam)".
  std::vector<std::string> Posted() {
    // Drains the whole queue with PM_REMOVE: messages for other windows are thrown away, and a
    // second call returns only what arrived since the first.
    std::vector<std::string> posted;
    kit::MSG message{};
    while (kit::PeekMessageW(&message, kit::PM_REMOVE)) {
      if (message.hwnd != window_.GetHWND()) continue;
      // Switches and closes are named; every other message appears as its number, as in
      // "2027(0,0)".
      const std::string name = message.message == ui::WM_SDK_SWITCH ? "switch"
                               : message.message == kit::WM_CLOSE   ? "close"
                                                                    : std::to_string(message.message);
      posted.push_back(name + "(" + std::to_string(message.wParam) + "," + std::to_string(message.lParam) + ")");
    }
    return posted;
  }

  ProbeWindow window_;
  // A reference to the singleton, so state left by one test reaches the next unless TearDown
  // resets it.
  CSessionMgr& session_ = CSessionMgr::Instance();
  test::RecordingListener listener_;
};

struct User {
  bool verified;
  bool canPlay;
  int64_t deleteTimestamp;
};
// Each user differs from kMayPlay in one field only: not verified, may not play, or a nonzero
// deletion timestamp.
constexpr User kUnverified{false, true, 0};
constexpr User kMayNotPlay{true, false, 0};
constexpr User kPendingDeletion{true, true, 4102444800};  // 2100-01-01
constexpr User kMayPlay{true, true, 0};

struct RouteCase {
  const char* name;
  SessionMode mode;
  User user;
  bool success;
  bool withWindow;
  // Passed as RouteAfterLogin's third argument: with 1 a failure shows a window of the mode, with
  // 2 the rows expect the flow to be closed.
  int failureAction;
  std::vector<std::string> posted;    // to the flow's window
  std::vector<int> runs;              // kinds of new flows started for the host
  std::vector<std::string> listener;  // host notifications
  bool countdownStarted;
  bool meeting;  // the downloader's meeting point was told
};

// With a flow window the next step is posted to it as a switch or close; without one the same step
// either starts a new flow through the runner, as kind 6 or 17, or does nothing.
const RouteCase kRoutes[] = {
    {"unverified, by message", SessionMode::Login, kUnverified, true, true, 1, {"switch(6,0)"}, {}, {}, false, false},
    {"unverified, new flow", SessionMode::Login, kUnverified, true, false, 1, {}, {6}, {}, false, false},
    {"may not play", SessionMode::Downloader, kMayNotPlay, true, true, 1, {"switch(7,0)"}, {}, {}, false, false},
    {"pending deletion in Login mode",
     SessionMode::Login,
     kPendingDeletion,
     true,
     true,
     1,
     {"switch(13,1)"},
     {},
     {},
     true,
     false},
    {"pending deletion in Downloader mode finishes",
     SessionMode::Downloader,
     kPendingDeletion,
     true,
     true,
     1,
     {},
     {},
     {"OnLoginResult(true)"},
     false,
     true},
    {"finish in Login mode closes the flow",
     SessionMode::Login,
     kMayPlay,
     true,
     true,
     1,
     {"close(0,0)"},
     {},
     {"OnLoginResult(true)"},
     false,
     false},
    {"finish in Login mode without a window",
     SessionMode::Login,
     kMayPlay,
     true,
     false,
     1,
     {},
     {},
     {"OnLoginResult(true)"},
     false,
     false},
    {"finish in Downloader mode meets the download",
     SessionMode::Downloader,
     kMayPlay,
     true,
     false,
     1,
     {},
     {},
     {"OnLoginResult(true)"},
     false,
     true},
    {"user page goes to the settings",
     SessionMode::UserPage,
     kUnverified,
     true,
     true,
     1,
     {"switch(9,0)"},
     {},
     {},
     false,
     false},
    {"user page without a window", SessionMode::UserPage, kMayPlay, true, false, 1, {}, {}, {}, false, false},
    {"pay page", SessionMode::PayPage, kUnverified, true, true, 1, {}, {}, {}, false, false},
    {"failure shows the login window",
     SessionMode::Login,
     kMayPlay,
     false,
     true,
     1,
     {"switch(1,0)"},
     {},
     {},
     false,
     false},
    {"failure shows the downloader login",
     SessionMode::Downloader,
     kMayPlay,
     false,
     false,
     1,
     {},
     {17},
     {},
     false,
     false},
    {"failure shows the settings",
     SessionMode::UserPage,
     kMayPlay,
     false,
     true,
     1,
     {"switch(9,0)"},
     {},
     {},
     false,
     false},
    {"failure in the pay page", SessionMode::PayPage, kMayPlay, false, true, 1, {}, {}, {}, false, false},
    {"failure ends the login flow",
     SessionMode::Login,
     kMayPlay,
     false,
     true,
     2,
     {"close(0,0)"},
     {},
     {"OnLoginResult(false)"},
     false,
     false},
    {"failure ends the user page flow",
     SessionMode::UserPage,
     kMayPlay,
     false,
     true,
     2,
     {"close(0,0)"},
     {},
     {},
     false,
     false},
    {"failure to end without a window", SessionMode::Login, kMayPlay, false, false, 2, {}, {}, {}, false, false},
};

TEST_F(RouteTest, EveryModeAndOutcome) {
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(c.name);
    // The pending deletion row starts the countdown, so it is stopped before each case for
    // countdownStarted to be judged per case.
    session_.StopDeleteAccountTimerThread();
    listener_.Clear();
    g_runs.clear();
    g_meetings.clear();
    session_.mode = c.mode;
    // All three fields are set in every case, so no value carries over from the row before.
    session_.EditUser([&](net::UserInfo& user) { user.is_verified = c.user.verified; });
    session_.EditUser([&](net::UserInfo& user) { user.can_play = c.user.canPlay; });
    session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = c.user.deleteTimestamp; });
    const HWND window = c.withWindow ? window_.GetHWND() : nullptr;
    // The host is a made-up handle that is only compared with what the runner received, never used
    // as a window.
    const HWND host = reinterpret_cast<HWND>(uintptr_t{0x1234});

    ui::RouteAfterLogin(c.success, window, c.failureAction, host, true);

    EXPECT_EQ(Posted(), c.posted);
    std::vector<int> runs;
    for (const RunnerCall& run : g_runs) {
      EXPECT_EQ(run.host, host);
      runs.push_back(run.kind);
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(listener_.Calls(), c.listener);
    EXPECT_EQ(session_.countdown.running.load(), c.countdownStarted);
    EXPECT_EQ(g_meetings.size(), c.meeting ? 1u : 0u);
    if (c.meeting) {
      // The meeting point receives the flow's window, null in the windowless row, and true.
      EXPECT_EQ(g_meetings[0], std::make_pair(window, true));
    }
    session_.StopHeartbeat();
  }
}

class CountdownTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    // Countdown events now reach NotifyCountdownWindows, which posts to FlowWindows' dialog window
    // or, when none is set, to its background window.
    session_.countdownListener = &ui::NotifyCountdownWindows;
  }
  void TearDown() override {
    RouteTest::TearDown();
    session_.countdownListener = nullptr;
  }
  // Seconds since the epoch on the virtual clock, so deadlines are set relative to virtual time.
  int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.WallNow().time_since_epoch()).count();
  }
  // Hours with three digits, minutes and seconds with two: 2 h 0 min 1 s reads "002/00/01".
  std::string Shown() const {
    char text[32];
    std::snprintf(text, sizeof text, "%03lld/%02lld/%02lld", static_cast<long long>(session_.countdown.hours.load()),
                  static_cast<long long>(session_.countdown.minutes.load()),
                  static_cast<long long>(session_.countdown.seconds.load()));
    return text;
  }
  // The countdown thread ends on real time, so this polls the running flag for up to 10 real
  // seconds.
  bool EndsSoon() const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (session_.countdown.running && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return !session_.countdown.running;
  }
  // Waits until the countdown thread sleeps on the virtual clock, advances one second, then waits
  // for it to sleep again, so the tick has fully run when this returns.
  void Tick() {
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(1s);
    ASSERT_TRUE(clock_.WaitForWaiters(1));
  }

  platform::VirtualClock clock_;
  // Declared after clock_, so the clock is uninstalled before it is destroyed.
  platform::ScopedClock installed_{clock_};
};

TEST_F(CountdownTest, TicksOncePerSecondAndPostsToTheDialog) {
  ui::FlowWindows::Instance().dialogWnd = window_.GetHWND();
  // 2 * 3600 + 1 seconds left: 2:00:01, then 2:00:00 after one tick and 1:59:59 after two.
  session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = Now() + 2 * 3600 + 1; });
  session_.StartDeleteAccountTimerThread();
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(Shown(), "002/00/01");
  Tick();
  EXPECT_EQ(Shown(), "002/00/00");
  Tick();
  EXPECT_EQ(Shown(), "001/59/59");
  EXPECT_EQ(Posted(), (std::vector<std::string>{"2027(0,0)", "2027(0,0)"}));

  // A second start while running adds no waiter: still exactly one.
  session_.StartDeleteAccountTimerThread();  // already running: nothing happens
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(clock_.WaiterCount(), 1u);

  session_.StopDeleteAccountTimerThread();
  ASSERT_TRUE(EndsSoon());
  // Stopping clears the shown time and the deadline to zero.
  EXPECT_EQ(Shown(), "000/00/00");
  EXPECT_EQ(session_.countdown.deadline, 0);

  // The same deletion timestamp after two virtual seconds leaves 1:59:59 again.
  session_.StartDeleteAccountTimerThread();  // a stopped countdown can start again
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(Shown(), "001/59/59");
  ui::FlowWindows::Instance().dialogWnd = nullptr;
}

TEST_F(CountdownTest, ADeadlineTooCloseLogsOutAtOnce) {
  ui::FlowWindows::Instance().dialogWnd = window_.GetHWND();
  // Logged in with a token set, so the logout by the countdown can be seen.
  session_.loggedIn = true;
  session_.UpdateToken("x");
  session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = Now() + 2; });
  session_.StartDeleteAccountTimerThread();
  ASSERT_TRUE(EndsSoon());
  EXPECT_FALSE(session_.loggedIn);
  EXPECT_TRUE(session_.TokenLine().empty());
  EXPECT_EQ(Posted(), std::vector<std::string>{"2026(0,0)"}) << "completion, and no tick";
  EXPECT_TRUE(listener_.Calls().empty()) << "the countdown's logout notifies nobody";
  ui::FlowWindows::Instance().dialogWnd = nullptr;
}

TEST_F(CountdownTest, RunningOutLogsOutAndTellsTheFlowWhenNoDialogIsUp) {
  ui::FlowWindows::Instance().backgroundWnd = window_.GetHWND();
  // No dialog window is set, so the end must go to the background window.
  session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = Now() + 3; });
  session_.StartDeleteAccountTimerThread();
  // Three ticks bring the countdown to zero; one more second ends it.
  for (int second = 0; second < 3; ++second) Tick();
  EXPECT_EQ(Shown(), "000/00/00");
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(1s);
  ASSERT_TRUE(EndsSoon());
  EXPECT_EQ(Posted(), std::vector<std::string>{"switch(13,0)"});
  ui::FlowWindows::Instance().backgroundWnd = nullptr;
}

TEST_F(CountdownTest, ALogoutAfterACountdownRanOutLeavesTheNextCountdownTicking) {
  ui::FlowWindows::Instance().dialogWnd = window_.GetHWND();
  session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = Now() + 4; });
  session_.StartDeleteAccountTimerThread();
  for (int second = 0; second < 4; ++second) Tick();
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(1s);
  ASSERT_TRUE(EndsSoon()) << "the first countdown ran out";

  // The first countdown's messages are drained here so that only the second one's are counted
  // below.
  session_.OnLogoutFinish(false);  // as a new login window does on showing
  (void)Posted();

  session_.EditUser([&](net::UserInfo& user) { user.delete_timestamp = Now() + 4; });
  session_.StartDeleteAccountTimerThread();
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // The second countdown starts from its full four seconds rather than from the first one's zero.
  EXPECT_EQ(Shown(), "000/00/04");
  for (int second = 0; second < 4; ++second) Tick();
  EXPECT_EQ(Shown(), "000/00/00") << "the second countdown ticks instead of ending at once";
  EXPECT_EQ(Posted().size(), 4u) << "one tick message a second";
  clock_.Advance(1s);
  ASSERT_TRUE(EndsSoon());
  EXPECT_EQ(Posted(), std::vector<std::string>{"2026(0,0)"}) << "and then completes";
  ui::FlowWindows::Instance().dialogWnd = nullptr;
}

}  // namespace
}  // namespace orrin::session
