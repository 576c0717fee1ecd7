// The heartbeat thread on the virtual clock against the account server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "session/SessionApi.h"
#include "platform/VirtualClock.h"
#include "session/CSessionMgr.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"

namespace orrin::session {
namespace {

using namespace std::chrono_literals;
using test::AccountServerTest;
using test::ScopedLogCapture;

// One heartbeat period on the virtual clock; each RunCycle advances exactly this much, so five
// cycles move the clock 15 minutes.
constexpr auto kInterval = 3min;
// Pointing the API here makes each heartbeat call fail in transport, which the failure-count tests
// rely on.
constexpr const char* kClosedPort = "https://127.0.0.1:1";

// The session is a process-wide singleton, so SetUp logs in afresh and TearDown must stop its
// thread and reset its data or the next test inherits them; clock_ is declared before installed_,
// so the clock is built first and outlives its installation.
class HeartbeatTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    UseServer();
    session_.AttachHost(&listener_);
    session_.mode = SessionMode::Login;
    // A real login, so the server knows the token the heartbeat sends.
    session_.SetSettingsPath(base::Utf8ToWide(settings_.File("Config.ini")));
    // Starts nonzero so the next assertion proves VisitorRegister really wrote 0.
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
    ASSERT_EQ(errnoValue, 0);
    ASSERT_FALSE(session_.TokenLine().empty());
    // An adult's heartbeat skips the play-time question; the minor tests lower the age themselves.
    session_.EditUser([&](net::UserInfo& user) { user.age = 30; });
  }
  void TearDown() override {
    // The thread must end before the listener is detached and the user reset, or it would carry
    // into the next test.
    session_.StopHeartbeat();
    EXPECT_TRUE(Ended()) << "the heartbeat outlived its test";
    session_.AttachHost(nullptr);
    session_.ResetUserData();
    AccountServerTest::TearDown();
  }

  // Re-initialising the API swaps the base URL under a running thread, letting one test mix
  // successful and failing cycles.
  void UseServer() { ASSERT_TRUE(net::CGameApi::Instance().Init("p", "g", "d", Server().BaseUrl(), "")); }
  void UseClosedPort() { ASSERT_TRUE(net::CGameApi::Instance().Init("p", "g", "d", kClosedPort, "")); }

  // Lets one interval pass once the thread waits, then waits until it waits again or has ended.
  void RunCycle() {
    // If the deadline passes, RunCycle returns without failing; the caller's next assertion
    // reports it.
    ASSERT_TRUE(clock_.WaitForWaiters(1)) << "the heartbeat is not waiting";
    clock_.Advance(kInterval);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (clock_.WaiterCount() == 0 && !Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }

  bool Ended() const { return !session_.HeartbeatRunning(); }

  // Waits in real time (bounded) for the thread to end.
  bool EndsSoon() const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return Ended();
  }

  size_t HeartbeatCalls() const {
    const auto requests = Server().Requests();
    return static_cast<size_t>(
        std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/sdk/heartbeat"; }));
  }

  test::TempDir settings_;
  platform::VirtualClock clock_;
  platform::ScopedClock installed_{clock_};
  CSessionMgr& session_ = CSessionMgr::Instance();
  test::RecordingListener listener_;
};

// Cycles fire at 3, 6, 9, 12 and 15 minutes; the fifth failure ends the thread at 15, which is 12
// minutes after the first at 3.
TEST_F(HeartbeatTest, FiveTransportFailuresInARowEndTheThreadTwelveMinutesAfterTheFirst) {
  ScopedLogCapture log;
  UseClosedPort();
  session_.OnLoginFinish(true);
  for (int cycle = 1; cycle <= 4; ++cycle) {
    RunCycle();
    EXPECT_FALSE(Ended()) << "still running after " << cycle << " failures";
  }
  const auto firstFailure = 3min;
  RunCycle();
  ASSERT_TRUE(EndsSoon());
  EXPECT_EQ(clock_.Now() - firstFailure, 12min);
  const auto messages = log.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Heartbeat failed 5 times, stopping heartbeat thread"),
            messages.end());
  // The exit message must be the last one logged, after the stop message.
  EXPECT_EQ(messages.back(), "Heartbeat thread exited");
}

// Failed calls never reach the server, so exactly one heartbeat arrives; had the count not reset,
// the four later failures would total eight and end the thread.
TEST_F(HeartbeatTest, ASuccessInBetweenResetsTheFailureCount) {
  UseClosedPort();
  session_.OnLoginFinish(true);
  for (int cycle = 0; cycle < 4; ++cycle) RunCycle();
  UseServer();
  RunCycle();
  EXPECT_EQ(HeartbeatCalls(), 1u);
  UseClosedPort();
  for (int cycle = 0; cycle < 4; ++cycle) RunCycle();
  EXPECT_FALSE(Ended()) << "four failures after a success do not end it";
}

TEST_F(HeartbeatTest, ExpiredTokenEndsTheThreadAndTellsTheHost) {
  session_.OnLoginFinish(true);
  // The test treats errno 3100 as an expired token.
  Server().InjectErrno(3100);
  RunCycle();
  ASSERT_TRUE(EndsSoon());
  // The expired token ends the thread and reaches the host only as OnTokenInvalid.
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)", "OnTokenInvalid()"}));
}

TEST_F(HeartbeatTest, MinorsGetThePlayTimeQuestionEveryCycle) {
  const auto playTimeQuestions = [] {
    const auto requests = Server().Requests();
    return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/sdk/inTimeRange"; });
  };
  session_.OnLoginFinish(true);
  RunCycle();
  EXPECT_EQ(playTimeQuestions(), 0) << "an adult is not asked";

  session_.EditUser([&](net::UserInfo& user) { user.age = 0; });  // no age from the real-name check counts as a minor
  Server().InjectBodyFor("/sdk/inTimeRange", R"({"errno":0,"data":{"in_time_range":false}})");
  RunCycle();
  EXPECT_EQ(playTimeQuestions(), 1);
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)", "OnPlayTimeForbidden()"}));

  Server().InjectBodyFor("/sdk/inTimeRange", R"({"errno":0,"data":{"in_time_range":true}})");
  RunCycle();
  EXPECT_EQ(playTimeQuestions(), 2);
  EXPECT_EQ(listener_.Calls().size(), 2u) << "allowed play time tells the host nothing";
  const auto sent = Server().Requests().back();
  // The year travels as the ninth form field, so field order is part of what is checked.
  ASSERT_GE(sent.formFields.size(), 9u);
  EXPECT_EQ(sent.formFields[8].first, "year");
  EXPECT_EQ(sent.formFields[8].second, "2024") << "the UTC year of the clock";
}

TEST_F(HeartbeatTest, ExpiredTokenOnThePlayTimeQuestionNotifiesBothInOneCycle) {
  session_.EditUser([&](net::UserInfo& user) { user.age = 12; });
  session_.OnLoginFinish(true);
  // Here 3100 comes on the play-time question, not the heartbeat itself.
  Server().InjectBodyFor("/sdk/inTimeRange", R"({"errno":3100})");
  RunCycle();
  EXPECT_EQ(listener_.Calls(),
            (std::vector<std::string>{"OnLoginResult(true)", "OnTokenInvalid()", "OnPlayTimeForbidden()"}));
  EXPECT_FALSE(Ended()) << "only an expired heartbeat ends the thread";
}

TEST_F(HeartbeatTest, StoppingWithoutAThreadOnlySignalsAndResets) {
  ScopedLogCapture log;
  // With no thread running, stopping only logs, yet it leaves the session able to start a new
  // heartbeat.
  session_.StopHeartbeat();
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"Stopping heartbeat thread"});
  session_.OnLoginFinish(true);
  EXPECT_TRUE(clock_.WaitForWaiters(1)) << "a later login can start a heartbeat";
}

TEST_F(HeartbeatTest, ASecondLoginReplacesTheRunningHeartbeat) {
  session_.OnLoginFinish(true);
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  session_.OnLoginFinish(true);
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // One waiter proves the first thread stopped waiting rather than running beside the second.
  EXPECT_EQ(clock_.WaiterCount(), 1u) << "only one heartbeat waits";
  RunCycle();
  EXPECT_EQ(HeartbeatCalls(), 1u);
}

TEST_F(HeartbeatTest, DownloaderModeRunsNoHeartbeat) {
  session_.mode = SessionMode::Downloader;
  session_.OnLoginFinish(true);
  // Downloader mode still marks the session logged in but starts no thread.
  EXPECT_FALSE(session_.HeartbeatRunning());
  EXPECT_TRUE(session_.loggedIn);
}

TEST_F(HeartbeatTest, AThreadStoppedDuringACallEndsWhenTheCallReturns) {
  session_.OnLoginFinish(true);
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // The answer takes 1.5 seconds, longer than the half second StopHeartbeat waits, so the stop
  // returns while the call is still in flight.
  Server().InjectFault(accountserver::Fault::SlowAnswer, 1500ms);
  session_.EditUser(
      [&](net::UserInfo& user) { user.age = 0; });  // a minor: a missed stop would go on to the play-time question
  clock_.Advance(kInterval);
  // The thread is inside the slow heartbeat call now; stopping gives up after half a second.
  session_.StopHeartbeat();
  // EndsSoon allows ten seconds, enough for the slow call to return and the thread to notice the
  // stop.
  ASSERT_TRUE(EndsSoon());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnLoginResult(true)"}) << "nothing after the stop";
}

}  // namespace
}  // namespace orrin::session
