// The session shared by several threads at once: two flows calling the server, the heartbeat beside
// token changes, and a release racing a login that finishes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "platform/VirtualClock.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"

namespace orrin::session {
namespace {

using namespace std::chrono_literals;
using test::AccountServerTest;

constexpr auto kInterval = 3min;

class SessionThreadsTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    ASSERT_TRUE(net::CGameApi::Instance().Init("p", "g", "d", Server().BaseUrl(), ""));
    session_.AttachHost(&listener_);
    session_.mode = SessionMode::Login;
    session_.SetSettingsPath(base::Utf8ToWide(settings_.File("Config.ini")));
    int32_t errnoValue = 1;
    ASSERT_TRUE(SessionApi::Instance().VisitorRegister(errnoValue));
    ASSERT_EQ(errnoValue, 0);
    session_.EditUser([](net::UserInfo& user) { user.age = 30; });
    listener_.Clear();
  }
  void TearDown() override {
    session_.StopHeartbeat();
    EXPECT_FALSE(session_.HeartbeatRunning()) << "the heartbeat outlived its test";
    session_.AttachHost(nullptr);
    session_.ResetUserData();
    AccountServerTest::TearDown();
  }

  // Lets one heartbeat interval pass once the thread waits, then waits until it waits again.
  void RunCycle() {
    ASSERT_TRUE(clock_.WaitForWaiters(1)) << "the heartbeat is not waiting";
    clock_.Advance(kInterval);
    ASSERT_TRUE(clock_.WaitForWaiters(1)) << "the heartbeat did not come back to its wait";
  }

  test::TempDir settings_;
  platform::VirtualClock clock_;
  platform::ScopedClock installed_{clock_};
  CSessionMgr& session_ = CSessionMgr::Instance();
  test::RecordingListener listener_;
};

// A page flow on the host's thread and one on a worker, both with the cached token: every call of
// either completes, and each thread's answers are its own.
TEST_F(SessionThreadsTest, TwoFlowsCallTheServerAtOnceWithoutFalseFailures) {
  constexpr int kRounds = 50;
  std::atomic<int> transportFailures{0};
  std::atomic<int> refusals{0};
  auto flow = [&] {
    auto& api = SessionApi::Instance();
    for (int round = 0; round < kRounds; ++round) {
      int32_t errnoValue = 1;
      if (!api.GetUserInfo(errnoValue)) ++transportFailures;
      if (errnoValue != 0) ++refusals;
      errnoValue = 1;
      if (!api.SDKInit(errnoValue)) ++transportFailures;
      SdkUserInfo info{};
      session_.GetUserInfo(info);  // the host reading while the flows write
    }
  };
  std::thread worker(flow);
  flow();
  worker.join();
  EXPECT_EQ(transportFailures.load(), 0);
  EXPECT_EQ(refusals.load(), 0);
  EXPECT_EQ(CountRequestsTo("/account/info"), 2u * kRounds);
}

TEST_F(SessionThreadsTest, TheHeartbeatRunsWhileTheTokenChanges) {
  const std::string token = session_.Token();
  session_.OnLoginFinish(true);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      session_.UpdateToken(token);  // what a re-login on a window thread does
      (void)session_.User();
    }
  });
  for (int cycle = 0; cycle < 5; ++cycle) RunCycle();
  done = true;
  writer.join();
  EXPECT_EQ(CountRequestsTo("/sdk/heartbeat"), 5u);
  EXPECT_TRUE(session_.HeartbeatRunning()) << "every heartbeat carried a valid token";
}

TEST_F(SessionThreadsTest, AfterTheReleaseTheListenerHearsNothingAndNoHeartbeatStarts) {
  session_.ReleaseHost();
  session_.OnLoginFinish(true);  // a login flow that ends after the release
  session_.OnTokenExpired();
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnReleased()"});
  EXPECT_FALSE(session_.HeartbeatRunning());
  clock_.Advance(2 * kInterval);
  EXPECT_EQ(CountRequestsTo("/sdk/heartbeat"), 0u);

  session_.AttachHost(&listener_);  // the next creation
  session_.OnLoginFinish(true);
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnReleased()", "OnLoginResult(true)"}));
  EXPECT_TRUE(session_.HeartbeatRunning());
}

// The release on the host's thread while a flow keeps finishing logins: OnReleased is the last
// call the listener hears, and no heartbeat outlives the release.
TEST_F(SessionThreadsTest, AReleaseRacingLoginsEndsWithOnReleased) {
  std::atomic<bool> released{false};
  std::thread flow([&] {
    for (int round = 0; round < 200 && !released; ++round) session_.OnLoginFinish(true);
    for (int round = 0; round < 20; ++round) session_.OnLoginFinish(true);
  });
  while (listener_.Calls().size() < 3) std::this_thread::yield();
  session_.ReleaseHost();
  released = true;
  flow.join();
  const std::vector<std::string> calls = listener_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "OnReleased()");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnReleased()"), 1);
  EXPECT_FALSE(session_.HeartbeatRunning());
  const size_t before = CountRequestsTo("/sdk/heartbeat");
  clock_.Advance(2 * kInterval);
  EXPECT_EQ(CountRequestsTo("/sdk/heartbeat"), before);
}

}  // namespace
}  // namespace orrin::session
