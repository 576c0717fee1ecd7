#pragma once
// What the tests of the real-name window, the play and pay notices and the calendar share, on top
// of the shared window fixture (server, skin, virtual clock, driver, listener, statistics): the
// real windows registered, stand-ins for the windows they lead to (login, downloader login,
// account settings), a logged-in visitor, and a flow run on a thread of its own the way a page
// opener runs it.

#include <functional>
#include <string>
#include <string_view>

#include "session/CSessionMgr.h"
#include "support/FlowThread.h"
#include "support/SdkWindowsFixture.h"
#include "ui/framework/CWndBaseVirtual.h"

namespace orrin::ui::test {

using namespace std::chrono_literals;
using session::SessionMode;

using orrin::test::FlowThread;

class ComplianceWindowsTest : public orrin::test::SdkWindowsTest {
 protected:
  ComplianceWindowsTest() : SdkWindowsTest(DefaultWallStart()) {}
  // The virtual clock starts at `wallStart` instead of the calendar's default month.
  explicit ComplianceWindowsTest(platform::WallTime wallStart) : SdkWindowsTest(wallStart) {}

  // The calendar's default month: 2024-06-10 12:00 UTC.
  static platform::WallTime DefaultWallStart();

  void SetUp() override;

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
};

}  // namespace orrin::ui::test
