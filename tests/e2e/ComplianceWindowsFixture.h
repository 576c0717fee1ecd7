#pragma once
// What the tests of the real-name window, the play and pay notices and the calendar share: the
// account server in-process, the API client pointed at it, the real skin folder, a logged-in
// visitor, the real windows registered, stand-ins for the windows they lead to (login, downloader
// login, account settings), a flow run on a thread of its own the way a page opener runs it, the
// kit's test driver on a virtual clock, the host's listener and the statistics events reported.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/VirtualClock.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "support/AccountServerFixture.h"
#include "support/FlowThread.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"
#include "ui/framework/CWndBaseVirtual.h"
#include "kit/testing/TestDriver.h"

namespace orrin::ui::test {

using namespace std::chrono_literals;
using session::SessionMode;

using orrin::test::FlowThread;

class ComplianceWindowsTest : public orrin::test::AccountServerTest {
 protected:
  // The calendar's default month: 2024-06-10 12:00 UTC.
  static platform::WallTime DefaultWallStart();

  void SetUp() override;
  void TearDown() override;

  // Replaces the virtual clock with one starting at `wallStart` (before a flow starts).
  void UseWallStart(platform::WallTime wallStart);
  // Starts a flow showing `kind` first and waits for the window of `className`.
  [[nodiscard]] HWND StartFlow(WndKind kind, std::wstring_view className);
  // Starts `body` on a flow thread and waits for the window of `className`.
  [[nodiscard]] HWND StartFlow(std::function<void()> body, std::wstring_view className);
  // Waits for the flow to end.
  [[nodiscard]] bool FlowEnds();
  // Shows the stand-in of the kind by message to the flow's background window.
  void PostSwitch(WndKind kind);
  [[nodiscard]] HWND Background() const;
  // The text of the error tip of `window`, or empty when no tip is shown.
  [[nodiscard]] std::wstring ShownTip(HWND window);
  // Lets the tip of `window` appear (its timer on the next tick) and returns its text.
  [[nodiscard]] std::wstring TipAfterClick(HWND window, std::wstring_view button);
  [[nodiscard]] static std::string FormField(const accountserver::RecordedRequest& request, const std::string& name);
  [[nodiscard]] bool IsShown(HWND window);

  session::CSessionMgr& session_ = session::CSessionMgr::Instance();
  orrin::test::RecordingListener listener_;
  orrin::test::RecordingSink reports_;
  orrin::test::TempDir settings_;
  std::unique_ptr<platform::VirtualClock> clock_;
  std::unique_ptr<platform::ScopedClock> installedClock_;
  std::unique_ptr<kit::TestDriver> driver_;
  std::unique_ptr<FlowThread> flow_;
};

}  // namespace orrin::ui::test
