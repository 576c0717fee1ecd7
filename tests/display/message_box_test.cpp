// A message box on the display: a GTK dialog while the calling window's thread runs a kit modal
// loop, so its owner is disabled and its timers keep running (the download's progress keeps
// moving behind its close confirmation).

#include <string>
#include <thread>

#include "DisplayFixture.h"
#include "base/Text.h"
#include "download/DownloadState.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/testing/DisplayObserver.h"
#include "session/CSessionMgr.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;
using namespace std::chrono_literals;

constexpr uint64_t kMiB = 1048576;

class MessageBoxTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // The download state and the session counters are shared instances. The test starts
    // mid-download at 100 of 200 MiB, and TearDown resets them for later tests.
    auto& state = download::DownloadState::Instance();
    state.stopRequested = false;
    state.phase = download::DownloadPhase::Downloading;
    state.progressWindow = nullptr;
    session_.totalBytes = 200 * kMiB;
    session_.downloadedBytes = 100 * kMiB;
  }
  void TearDown() override {
    session_.totalBytes = 0;
    session_.downloadedBytes = 0;
    download::DownloadState::Instance().stopRequested = false;
    download::DownloadState::Instance().progressWindow = nullptr;
    DisplayTest::TearDown();
  }

  // A control that cannot be read gives an empty text.
  std::wstring Text(HWND window, const std::wstring& control) {
    const auto state = driver_.ReadControl(window, control);
    return state ? state->text : std::wstring();
  }

  session::CSessionMgr& session_ = session::CSessionMgr::Instance();
};

TEST_F(MessageBoxTest, TheProgressKeepsMovingWhileTheCloseConfirmationIsOpen) {
  const HWND progress = Open(SessionMode::Downloader, WndKind::DownloadProgress, L"download_progress");
  ASSERT_NE(progress, nullptr);
  // Advancing the virtual clock lets the progress page's timer run and write its text.
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"progress_text"), L"下载中 45% 请稍后...");

  const kit::gtk::DisplayObserver display(*kit::gtk::ActiveGtkBackend());
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  // The box may not be open right after the click returns, so the test waits for it in real time.
  ASSERT_TRUE(WaitFor([&] { return !display.OpenMessageBoxes().empty(); }));
  const auto boxes = display.OpenMessageBoxes();
  EXPECT_EQ(boxes.front().text, L"正在下载安装游戏，请确认是否退出");
  EXPECT_EQ(boxes.front().caption, L"提示");
  EXPECT_EQ(boxes.front().owner, progress);
  EXPECT_FALSE(driver_.ReadWindow(progress)->enabled) << "the box's owner is disabled while it is open";
  kit::gtk::SurfacePtr shown;
  // Capturing is retried until the dialog yields a picture.
  ASSERT_TRUE(WaitFor([&] { return (shown = display.CaptureMessageBox()) != nullptr; }));
  ExpectLooksLike(shown.get(), "message_box");

  // Behind the box the page's timer keeps refreshing it.
  session_.downloadedBytes = 150 * kMiB;
  // Each clock step with more bytes downloaded must change the text while the box is still open,
  // which shows the page's timer runs under the modal loop.
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"progress_text"), L"下载中 67% 请稍后...");
  session_.downloadedBytes = 160 * kMiB;
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"progress_text"), L"下载中 72% 请稍后...");
  ASSERT_EQ(display.OpenMessageBoxes().size(), 1u) << "the box is still open";

  // Cancel: nothing stops, the owner takes input again.
  ASSERT_TRUE(display.AnswerMessageBox(kit::IDCANCEL));
  ASSERT_TRUE(WaitFor([&] { return display.OpenMessageBoxes().empty(); }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  // Cancel leaves stopRequested false and gives input back to the owner.
  EXPECT_FALSE(download::DownloadState::Instance().stopRequested);
  EXPECT_TRUE(driver_.ReadWindow(progress)->enabled);

  // OK: the download is asked to stop.
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  ASSERT_TRUE(WaitFor([&] { return !display.OpenMessageBoxes().empty(); }));
  // OK on a second confirmation sets stopRequested once the loop has been pumped.
  ASSERT_TRUE(display.AnswerMessageBox(kit::IDOK));
  ASSERT_TRUE(WaitFor([&] { return display.OpenMessageBoxes().empty(); }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(download::DownloadState::Instance().stopRequested);
}

}  // namespace
}  // namespace orrin::ui::e2e
