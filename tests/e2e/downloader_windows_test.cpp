// The downloader's login and progress pages with the real skin, and the meeting of login and
// installation: whichever comes second starts the game, once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "WindowFlowFixture.h"
#include "download/DownloadEngine.h"
#include "download/DownloadState.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "session/CSessionMgr.h"
#include "ui/download/DownloaderWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "base/Text.h"

namespace orrin::ui::e2e {
namespace {

using download::DownloadPhase;
using session::SessionMode;

constexpr char kAllowedUser[] = R"({"errno":0,"data":{"user_id":"u-allowed","username":"allowed1","realname_info":)"
                                R"({"is_verified":true,"age":30,"anti_addiction":{"can_play":true}}}})";
constexpr uint64_t kMiB = 1048576;

class DownloaderWindowsTest : public WindowFlowTest {
 protected:
  void SetUp() override {
    WindowFlowTest::SetUp();
    WireDownloaderWindows();
    mkdir(home_.File("Desktop").c_str(), 0755);
    auto& state = download::DownloadState::Instance();
    state.stopRequested = false;
    state.phase = DownloadPhase::Downloading;
    state.extractPercent = download::kExtractStartPercent;
    state.progressWindow = nullptr;
    state.loginDone = false;
    state.gameLaunched = false;
    session_.downloadDone = false;
    session_.downloadedBytes = 0;
    session_.totalBytes = 0;
    // The game: a program that leaves a line beside itself each time it starts.
    const std::string game = hostFolder_.File("brumvel.exe");
    orrin::test::WriteFile(game, "#!/bin/sh\necho started >> \"$(dirname \"$0\")/started.txt\"\n");
    chmod(game.c_str(), 0755);
  }
  void TearDown() override {
    SetDownloadMeetingPoint(nullptr);
    download::SetDownloaderWindowHooks({});
    WindowFlowTest::TearDown();
  }

  // The installation completes as the worker completes it.
  void FinishInstallation() {
    auto& state = download::DownloadState::Instance();
    state.phase = DownloadPhase::Done;
    session_.downloadDone = true;
    LoginorDownloadFinished(state.progressWindow, false);
  }
  void LogIn(HWND login) {
    Server().InjectBodyFor("/account/login", kAllowedUser);
    ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
    ASSERT_TRUE(driver_.Type(login, L"accEdit", L"allowed1"));
    ASSERT_TRUE(driver_.Type(login, L"pswEdit", L"secret12"));
    ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
    EXPECT_TRUE(driver_.PumpUntilIdle());
  }
  // How many times the game started; waits up to 10 s for `expected`.
  [[nodiscard]] int GameStarts(int expected) const {
    int lines = 0;
    for (int attempt = 0; attempt < 500; ++attempt) {
      std::istringstream in(orrin::test::ReadFile(hostFolder_.File("started.txt")));
      lines = 0;
      for (std::string line; std::getline(in, line);) ++lines;
      if (lines >= expected && (expected > 0 || attempt >= 10)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }
  [[nodiscard]] std::string Text(HWND window, const wchar_t* control) {
    const auto state = driver_.ReadControl(window, control);
    return state ? std::string(base::WideToUtf8(state->text)) : std::string("<none>");
  }

  // Whether a log line starts with `prefix`.
  [[nodiscard]] bool LoggedStarting(const std::string& prefix) const {
    const auto messages = log_.Messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&prefix](const std::string& message) { return message.rfind(prefix, 0) == 0; });
  }

  session::CSessionMgr& session_ = session::CSessionMgr::Instance();
  orrin::test::ScopedLogCapture log_;
  orrin::test::TempDir home_;
  orrin::test::ScopedEnvironmentVariable homeVariable_{"HOME", home_.Path()};
  orrin::test::ScopedEnvironmentVariable dataVariable_{"XDG_DATA_HOME", home_.File("data")};
  orrin::test::ScopedEnvironmentVariable configVariable_{"XDG_CONFIG_HOME", home_.File("config")};
};

// A login that finishes first switches the set to the progress page; the installation then starts
// the game, closes the set and tells the host.
TEST_F(DownloaderWindowsTest, ALoginFirstWaitsOnTheProgressPageForTheInstallation) {
  HWND login = Open(SessionMode::Downloader, WndKind::DownloadWnd, L"download_login");
  ExpectReported("Open_CDownloadWnd");
  LogIn(login);
  HWND progress = driver_.WaitForWindow(L"download_progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(Visible(L"download_login"));
  ExpectReported("CDownloadLogin_NormalLogin_Success");
  ExpectReported("Download_WaitingDownload");
  EXPECT_TRUE(kit::IsWindow(download::DownloadState::Instance().progressWindow));
  EXPECT_EQ(GameStarts(0), 0);
  FinishInstallation();
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(GameStarts(1), 1);
  EXPECT_EQ(reports_.Count("Download_LaunchGame"), 1);
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)", "OnLoginResult(true)"}));
}

// An installation that finishes first leaves the login page up; the login then starts the game at
// once, without the progress page.
TEST_F(DownloaderWindowsTest, AnInstallationFirstStartsTheGameWhenTheLoginFinishes) {
  FinishInstallation();
  EXPECT_EQ(GameStarts(0), 0);
  HWND login = Open(SessionMode::Downloader, WndKind::DownloadWnd, L"download_login");
  LogIn(login);
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(GameStarts(1), 1);
  EXPECT_EQ(reports_.Count("Download_WaitingDownload"), 0);
  EXPECT_EQ(driver_.FindWindow(L"download_progress"), nullptr);
}

// Login and installation reported at the same moment on two threads: the game starts once.
TEST_F(DownloaderWindowsTest, BothCompletionsAtOnceStartTheGameOnce) {
  session_.downloadDone = true;
  std::atomic<bool> go{false};
  std::thread loginSide([&] {
    while (!go) std::this_thread::yield();
    LoginorDownloadFinished(nullptr, true);
  });
  std::thread workerSide([&] {
    while (!go) std::this_thread::yield();
    session_.loggedIn = true;
    LoginorDownloadFinished(nullptr, false);
  });
  go = true;
  loginSide.join();
  workerSide.join();
  EXPECT_EQ(GameStarts(1), 1);
  EXPECT_EQ(GameStarts(0), 1) << "the game started twice";
  EXPECT_EQ(reports_.Count("Download_LaunchGame"), 1);
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)"}));
  session_.loggedIn = false;
}

// The game file as a package may leave it: one without any execute bit (zipped on Windows) is made
// executable and starts; one that cannot start is logged, reported and shown to the player in a
// message box, and the window set still closes, so the launcher ends. Either completion may come
// second: the login on the window thread, or the installation on the worker.
TEST_F(DownloaderWindowsTest, TheGameStartsOrThePlayerIsToldWhyNot) {
  const std::string game = hostFolder_.File("brumvel.exe");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool starts;
    bool loginFirst;
  };
  const Case cases[] = {
      {"no execute bit", [&] { chmod(game.c_str(), 0644); }, true, false},
      {"no execute bit, installation second", [&] { chmod(game.c_str(), 0600); }, true, true},
      {"missing", [&] { std::filesystem::remove(game); }, false, false},
      {"a folder in its place",
       [&] {
         std::filesystem::remove(game);
         std::filesystem::create_directory(game);
       },
       false, false},
      {"not a program",
       [&] {
         orrin::test::WriteFile(game, std::string("MZ\x90\0\3\0\0\0", 8));
         chmod(game.c_str(), 0755);
       },
       false, true},
  };
  const std::string script = orrin::test::ReadFile(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(game);
    orrin::test::WriteFile(game, script);
    chmod(game.c_str(), 0755);
    std::filesystem::remove(hostFolder_.File("started.txt"));
    reports_.Take();
    driver_.ClearMessageBoxes();
    listener_.Clear();
    auto& state = download::DownloadState::Instance();
    state.progressWindow = nullptr;
    state.loginDone = false;
    state.gameLaunched = false;
    state.phase = DownloadPhase::Downloading;
    session_.downloadDone = false;
    session_.loggedIn = false;
    c.prepare();

    if (!c.loginFirst) FinishInstallation();
    HWND login = Open(SessionMode::Downloader, WndKind::DownloadWnd, L"download_login");
    LogIn(login);
    if (c.loginFirst) {
      ASSERT_NE(driver_.WaitForWindow(L"download_progress"), nullptr);
      FinishInstallation();
    }
    ASSERT_TRUE(flow_->Join()) << "the window set stayed open";
    EXPECT_EQ(reports_.Count("Download_LaunchGame"), 1);
    if (c.starts) {
      EXPECT_EQ(GameStarts(1), 1);
      EXPECT_EQ(reports_.Count("Download_LaunchFail"), 0);
      EXPECT_TRUE(driver_.MessageBoxes().empty());
      continue;
    }
    EXPECT_EQ(reports_.Count("Download_LaunchFail"), 1);
    EXPECT_TRUE(LoggedStarting("LoginorDownloadFinished: cannot start " + game + ": "));
    const auto boxes = driver_.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kLaunchFailureText);
    EXPECT_EQ(boxes[0].caption, L"错误");
    EXPECT_EQ(boxes[0].type & kit::MB_ICONERROR, kit::MB_ICONERROR);
    EXPECT_EQ(GameStarts(0), 0);
  }
}

// The progress page refreshes once a second; its first confirmed close asks the worker to stop,
// and once a stop is on its way (or the worker failed) a confirmed close ends the downloader.
TEST_F(DownloaderWindowsTest, TheProgressPageRefreshesAndItsCloseStopsTheDownload) {
  session_.totalBytes = 200 * kMiB;
  session_.downloadedBytes = 100 * kMiB;
  HWND progress = Open(SessionMode::Downloader, WndKind::DownloadProgress, L"download_progress");
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"progress_text"), "下载中 45% 请稍后...");
  // The first refresh counts every byte so far as one second's.
  EXPECT_EQ(Text(progress, L"speed_text"), "100.0M/s - 100.0MB，共200.0MB，还剩1秒");
  EXPECT_EQ(driver_.ReadControl(progress, L"download_bar")->bkImage,
            L"file='DownloadPic/progress_fg.png' dest='0,0,486,32' source='0,0,486,32'");
  session_.downloadedBytes = 101 * kMiB;
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"speed_text"), "1.0M/s - 101.0MB，共200.0MB，还剩2分钟");
  download::DownloadState::Instance().phase = DownloadPhase::Extracting;
  download::DownloadState::Instance().extractPercent = 94;
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  EXPECT_EQ(Text(progress, L"progress_text"), "解压中 94% 请稍后...");
  EXPECT_EQ(Text(progress, L"speed_text"), "解压中...");

  auto& state = download::DownloadState::Instance();
  driver_.AnswerNextMessageBox(kit::IDCANCEL);
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  EXPECT_TRUE(driver_.PumpUntilIdle());
  EXPECT_FALSE(state.stopRequested) << "a cancelled close changed something";
  ASSERT_FALSE(driver_.MessageBoxes().empty());
  EXPECT_EQ(driver_.MessageBoxes().back().text, L"正在下载安装游戏，请确认是否退出");

  driver_.AnswerNextMessageBox(kit::IDOK);
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  EXPECT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(state.stopRequested);
  EXPECT_TRUE(kit::IsWindow(progress)) << "the worker closes the set, not the first close";
  ExpectReported("CDownloadProgress_CloseConfirm");

  driver_.AnswerNextMessageBox(kit::IDOK);
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  ExpectReported("Download_EarlyExit");
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)"}));
}

// A close confirmed just as the worker ends in failure is never lost. The worker looks at
// stopRequested once after the transfer; when the close comes after that look, the worker's failure
// end runs no early exit, and the page must end the downloader itself: at once when the failure is
// already published, or at the refresh that first sees it.
enum class FailureSeen { BeforeTheClose, AfterTheClose };

class ProgressCloseRaceTest : public DownloaderWindowsTest, public ::testing::WithParamInterface<FailureSeen> {};

TEST_P(ProgressCloseRaceTest, ACloseConfirmedAsTheWorkerFailsEndsTheDownloaderOnce) {
  auto& state = download::DownloadState::Instance();
  HWND progress = Open(SessionMode::Downloader, WndKind::DownloadProgress, L"download_progress");
  ASSERT_NE(progress, nullptr);
  // The worker's failure end publishes the phase first and sets stopRequested after it.
  if (GetParam() == FailureSeen::BeforeTheClose) state.phase = DownloadPhase::Failed;

  driver_.AnswerNextMessageBox(kit::IDOK);
  ASSERT_TRUE(driver_.Click(progress, L"close_btn"));
  EXPECT_TRUE(driver_.PumpUntilIdle());
  state.phase = DownloadPhase::Failed;
  state.stopRequested = true;
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));

  ASSERT_TRUE(flow_->Join()) << "the confirmed close did not end the downloader";
  const auto events = reports_.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Download_EarlyExit/Success"), 1);
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgressCloseRaceTest,
                         ::testing::Values(FailureSeen::BeforeTheClose, FailureSeen::AfterTheClose),
                         [](const ::testing::TestParamInfo<FailureSeen>& moment) {
                           return moment.param == FailureSeen::BeforeTheClose ? "FailurePublishedBeforeTheClose"
                                                                              : "FailurePublishedAfterTheClose";
                         });

// The frame's buttons: minimise the set, the home page and the customer-service chat.
TEST_F(DownloaderWindowsTest, TheFrameButtonsMinimiseAndOpenTheMakersPages) {
  HWND login = Open(SessionMode::Downloader, WndKind::DownloadWnd, L"download_login");
  EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->focused) << "the account field has the focus";
  ASSERT_TRUE(driver_.Click(login, L"HomeBtn"));
  ASSERT_TRUE(driver_.Click(login, L"ServiceBtn"));
  ASSERT_EQ(shell_.Opened().size(), 2u);
  EXPECT_EQ(shell_.Opened()[0], "https://www.orrin.example/");
  EXPECT_NE(shell_.Opened()[1].find("/widget/standalone.html?eid="), std::string::npos);
  EXPECT_NE(shell_.Opened()[1].find("subSource=sub_source_14"), std::string::npos);
  // Closing the login page asks first; OK ends the login flow and the set but not the download.
  driver_.AnswerNextMessageBox(kit::IDOK);
  ASSERT_TRUE(driver_.Click(login, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  ExpectReported("CDownloadLogin_CloseConfirm");
  EXPECT_FALSE(download::DownloadState::Instance().stopRequested);
}

}  // namespace
}  // namespace orrin::ui::e2e
