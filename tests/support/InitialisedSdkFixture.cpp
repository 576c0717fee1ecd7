/*
 * Sets the SDK up for each test on top of the account server fixture. SetUp creates the library
 * with a config naming the server and skin, checks the single init callback and clears the
 * records. TearDown closes flows, releases the library and clears the session user, in that order.
 */
#include "support/InitialisedSdkFixture.h"

#include <string>
#include <vector>

#include "kit/MessageApi.h"
#include "kit/WindowMessages.h"
#include "session/CSessionMgr.h"
#include "support/InitConfig.h"

namespace orrin::test {

namespace {

// The class of the window that carries each flow of the SDK's windows.
constexpr wchar_t kBackgroundWindow[] = L"Brumvel";

}  // namespace

// The driver runs on the fixture's virtual clock, which must already be installed; the member
// order in the header makes clock_ and installedClock_ come first.
InitialisedSdkTest::InitialisedSdkTest(std::chrono::seconds watchdog) : driver_(&clock_, watchdog) {}

void InitialisedSdkTest::SetUp() {
  // The base SetUp runs first because the config below takes the server's base URL.
  AccountServerTest::SetUp();
  config_ = std::make_unique<SdkInitConfig>(MakeInitConfig(listener_, {.gameId = "page-game",
                                                                       .packageName = "page.package",
                                                                       .urlRoot = Server().BaseUrl(),
                                                                       .uiResourcePath = ORRIN_SKIN_FOLDER}));
  CreateQVRGameSDK(config_.get());
  // ASSERT_EQ here aborts SetUp, so a test never runs against a library that failed to initialise.
  ASSERT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(true)"});
  listener_.Clear();
  Server().ClearRecords();
}

void InitialisedSdkTest::TearDown() {
  // Flows are ended before ReleaseQVRGameSDK, so no window is still running while the library is
  // released.
  EndFlows();
  ReleaseQVRGameSDK();
  session::CSessionMgr::Instance().ResetUserData();
  AccountServerTest::TearDown();
}

void InitialisedSdkTest::EndFlows() {
  for (HWND window : driver_.FindWindows(kBackgroundWindow)) {
    (void)kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
  }
  EXPECT_TRUE(FlowEnded()) << "a flow did not end";
}

bool InitialisedSdkTest::FlowEnded() {
  for (HWND window : driver_.FindWindows(kBackgroundWindow)) {
    // Stops at the first window that does not go; with no background windows it returns true.
    if (!driver_.WaitForWindowGone(window)) return false;
  }
  return true;
}

}  // namespace orrin::test
