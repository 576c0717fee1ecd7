#pragma once
// The library set up in-process as a game sets it up, for the tests that open its pages through
// the exports: a config naming the account server (in-process, one per suite) and the real skin
// is handed to CreateQVRGameSDK, and the listener must have heard OnInitResult(true) and nothing
// else before a test starts; the listener's and the server's records are then cleared. Around it:
// a game folder and a cache folder of the test's own, the server's CA named in the environment,
// and the virtual clock (tips, heartbeats and countdowns wait on it and never fire by themselves),
// on which the kit's test driver runs with the watchdog the suite chooses. TearDown ends the flows
// still running, releases the library and forgets the session's user.

#include <chrono>
#include <memory>

#include "OrrinGameSDK.h"
#include "kit/testing/TestDriver.h"
#include "platform/ProgramFolders.h"
#include "platform/VirtualClock.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::test {

class InitialisedSdkTest : public AccountServerTest {
 protected:
  explicit InitialisedSdkTest(std::chrono::seconds watchdog);

  void SetUp() override;
  void TearDown() override;

  // Posts WM_CLOSE to the background window of every flow still running and expects each flow
  // to end. Nothing happens when none runs.
  void EndFlows();
  // Waits until the background window of every flow has gone; false when one stays.
  [[nodiscard]] bool FlowEnded();

  // Built in this order: the clock is installed and the environment set before the driver.
  TempDir game_;
  TempDir cache_;
  platform::ScopedHostFolder hostFolder_{game_.Path() + "/"};
  ScopedEnvironmentVariable caFile_{"ORRIN_CA_FILE", Server().CaFile()};
  ScopedEnvironmentVariable cacheHome_{"XDG_CACHE_HOME", cache_.Path()};
  platform::VirtualClock clock_;
  platform::ScopedClock installedClock_{clock_};
  kit::TestDriver driver_;
  RecordingListener listener_;
  std::unique_ptr<SdkInitConfig> config_;
};

}  // namespace orrin::test
