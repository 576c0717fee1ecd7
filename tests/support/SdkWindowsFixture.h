#pragma once
// What the tests that drive the SDK's windows through a flow share: the account server (one per
// suite) with the API client pointed at it, the real skin folder, the virtual clock installed and
// the kit's test driver on it, the host's listener and the statistics events reported, a settings
// file of the test's own, and the session as the library sets it up at start (login mode, no flow
// windows, the background window runner and the countdown's listener wired). A suite registers the
// windows it tests and stand-ins for the kinds they lead to. TearDown ends the flow still running,
// unregisters every window kind and fails the test when a window is left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/testing/TestDriver.h"
#include "platform/VirtualClock.h"
#include "support/AccountServerFixture.h"
#include "support/FlowThread.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"

namespace orrin::test {

class SdkWindowsTest : public AccountServerTest {
 protected:
  SdkWindowsTest() = default;
  // The virtual clock starts at `wallStart` in calendar time.
  explicit SdkWindowsTest(platform::WallTime wallStart) : clock_(wallStart) {}

  void SetUp() override;
  void TearDown() override;

  platform::VirtualClock clock_;
  std::unique_ptr<platform::ScopedClock> installedClock_;
  kit::TestDriver driver_{&clock_, std::chrono::seconds(10)};
  RecordingSink reports_;
  RecordingListener listener_;
  TempDir settings_;
  std::unique_ptr<FlowThread> flow_;
};

}  // namespace orrin::test
