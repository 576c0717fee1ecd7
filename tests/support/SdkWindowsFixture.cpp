/*
 * Prepares and undoes the process-wide state that window tests share: the session singleton, the
 * report sink, the clock and the API client. SetUp runs the base fixture first, and TearDown
 * undoes in reverse order, ending with the base fixture.
 */
#include "support/SdkWindowsFixture.h"

#include <string>

#include "base/Text.h"
#include "kit/SkinResources.h"
#include "kit/WindowApi.h"
#include "net/CGameApi.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/CBKWnd.h"
#include "ui/framework/CountdownWindows.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::test {

namespace {

// Brings the session singleton back to its start state; SetUp passes the test's listener and
// TearDown passes null, so the session is not left pointing at a destroyed listener.
void ResetSession(const std::string& settingsPath, QVRGameSDK::IQvrSdkListener* listener) {
  auto& session = session::CSessionMgr::Instance();
  session.StopHeartbeat();
  session.ResetUserData();
  session.mode = session::SessionMode::Login;
  ui::FlowWindows::Instance().downloaderChild = nullptr;
  ui::FlowWindows::Instance().backgroundWnd = nullptr;
  session.SetSettingsPath(base::Utf8ToWide(settingsPath));
  session.AttachHost(listener);
  // As the library wires them at start.
  ui::SetBackgroundWindowRunner(&ui::RunBackgroundWindow);
  session.countdownListener = &ui::NotifyCountdownWindows;
}

}  // namespace

void SdkWindowsTest::SetUp() {
  AccountServerTest::SetUp();
  installedClock_ = std::make_unique<platform::ScopedClock>(clock_);
  stats::StaticWrapper::Instance().SetSink(&reports_);
  ResetSession(settings_.File("Config.ini"), &listener_);
  kit::SetResourceFolder(ORRIN_SKIN_FOLDER);
  // The API client is initialised against this suite's account server; the assert stops SetUp when
  // that fails.
  ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", Server().BaseUrl(), ""));
}

void SdkWindowsTest::TearDown() {
  flow_.reset();
  session::CSessionMgr::Instance().StopHeartbeat();
  for (int kind = 1; kind <= 18; ++kind) {
    ui::UnregisterWindowKind(static_cast<ui::WndKind>(kind));
  }
  EXPECT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(kit::EnumerateWindows().empty()) << "windows left behind";
  ResetSession(settings_.File("Config.ini"), nullptr);
  stats::StaticWrapper::Instance().SetSink(nullptr);
  installedClock_.reset();
  AccountServerTest::TearDown();
}

}  // namespace orrin::test
