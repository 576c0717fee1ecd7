// The download worker against the account server's game package: when it downloads, resumes,
// restarts or skips the transfer, what it leaves on disk, and the events and log lines it reports.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/Text.h"
#include "download/DownloadEngine.h"
#include "download/DownloadFixture.h"
#include "download/DownloadState.h"
#include "platform/ProfileFile.h"
#include "session/CSessionMgr.h"

namespace orrin::download {
namespace {

using test::DownloadTest;
using test::ReadFile;
using test::WriteFile;
using Events = std::vector<std::string>;

uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

class DownloadEngineTest : public DownloadTest {
 protected:
  session::CSessionMgr& session_ = session::CSessionMgr::Instance();
  DownloadState& state_ = DownloadState::Instance();

  // What an installed game looks like in the program folder.
  void ExpectInstalled(const std::string& package) {
    EXPECT_EQ(ReadFile(InFolder("game_package.zip")), package) << "the package on disk is not the server's";
    EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    EXPECT_EQ(state_.phase.load(), DownloadPhase::Done);
    EXPECT_TRUE(session_.downloadDone);
    EXPECT_EQ(FileSize(InFolder("data/maps/a.bin")), 1000u);
    EXPECT_EQ(access(InFolder("brumvel.exe").c_str(), X_OK), 0) << "the game is not executable";
    EXPECT_TRUE(Logged("DownloadThreadProc: install complete flag written to DownLoad.ini"));
  }
  void ExpectFailed() {
    EXPECT_EQ(state_.phase.load(), DownloadPhase::Failed);
    EXPECT_TRUE(state_.stopRequested);
    EXPECT_NE(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    EXPECT_FALSE(session_.downloadDone);
  }
};

// The install flag: only exactly "1" skips the download. (Spaces around a value are trimmed by the
// profile reader, as the Windows profile functions do, so "1 " in the file reads as "1".)
TEST_F(DownloadEngineTest, OnlyAnInstallFlagOfExactlyOneSkipsTheDownload) {
  struct Case {
    const char* complete;
    bool installed;
  };
  for (const Case& c : {Case{"1", true}, Case{"01", false}, Case{"1.0", false}, Case{"0", false}}) {
    SCOPED_TRACE(std::string("Complete=\"") + c.complete + "\"");
    events_.Take();
    WriteSetting("DownLoad.ini", "Install", "Complete", c.complete);
    UsePackage("version=7");
    RunDownload();
    if (c.installed) {
      EXPECT_EQ(DownloaderEvents(), Events{"Download_AlreadyInstalled/Success"});
      EXPECT_TRUE(session_.downloadDone);
      EXPECT_TRUE(Logged("StartDownloadGame: install complete flag found, skip download"));
      EXPECT_EQ(PackageRequests("HEAD"), 0);
    } else {
      EXPECT_EQ(DownloaderEvents().front(), "Download_Start/Success");
      EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    }
  }
}

// FullPackage "1" unpacks the package already there without asking the server; "01" and "11" do not.
TEST_F(DownloadEngineTest, FullPackageOfExactlyOneUnpacksWithoutTheServer) {
  const std::string package = ServerPackage();
  for (const char* value : {"1", "01", "11"}) {
    SCOPED_TRACE(std::string("FullPackage=\"") + value + "\"");
    Server().ClearRecords();
    WriteFile(InFolder("game_package.zip"), package);
    WriteSetting("DownLoad.ini", "Install", "Complete", "0");
    WriteSetting("GameConfig.ini", "Login", "FullPackage", value);
    UsePackage();
    RunDownload();
    ExpectInstalled(package);
    EXPECT_EQ(PackageRequests("HEAD"), std::string(value) == "1" ? 0 : 1);
  }
}

// First run: the stored size reads 0, the size is written, the download starts at 0, the package
// unpacks, the flag is written, and the events come in their order.
TEST_F(DownloadEngineTest, FirstRunDownloadsUnpacksAndRecordsTheInstallation) {
  const std::string package = ServerPackage();
  UsePackage();
  RunDownload();
  ExpectInstalled(package);
  EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileTotalSize"), std::to_string(package.size()));
  EXPECT_EQ(session_.totalBytes.load(), package.size());
  EXPECT_EQ(session_.downloadedBytes.load(), package.size());
  EXPECT_EQ(DownloaderEvents(),
            (Events{"Download_Start/Success", "Download_NewDownload/Success", "Download_Extracting/Success",
                    "ExtractZip_Done/Success", "Download_AllDone/Success"}));
  EXPECT_TRUE(Logged("DownloadThreadProc: file total size mismatch, deleting local cache"));
  EXPECT_TRUE(Logged("DownloadThreadProc: total size=" + std::to_string(package.size())));
  EXPECT_TRUE(Logged("DownloadThreadProc: local cache size=0, resuming from offset=0"));
  EXPECT_TRUE(Logged("DownloadThreadProc: all done, notifying LoginorDownloadFinished"));
  EXPECT_EQ(state_.extractPercent.load(), 99);
}

// A cache of 300 bytes resumes at 300; a cache of the whole size is not fetched again; a cache
// longer than the package, or one of a package whose size changed, is fetched anew from 0.
TEST_F(DownloadEngineTest, TheCacheDecidesWhereTheTransferStarts) {
  const std::string v1 = ServerPackage("version=1");
  const std::string v2 = ServerPackage("version=2");
  ASSERT_NE(v1.size(), v2.size());
  struct Case {
    const char* name;
    std::string cache;
    std::string storedSize;
    const char* query;
    const std::string* expected;
    const char* event;  // the transfer's event, or nothing
    const char* range;  // the Range asked, or "" for none
    int gets;
  };
  const Case cases[] = {
      {"300 bytes", v1.substr(0, 300), std::to_string(v1.size()), "version=1", &v1, "Download_Resume/Success",
       "bytes=300-", 1},
      {"whole package", v1, std::to_string(v1.size()), "version=1", &v1, nullptr, "", 0},
      {"longer than the package", v1 + "tail", std::to_string(v1.size()), "version=1", &v1,
       "Download_NewDownload/Success", "", 1},
      {"size changed on the server", v1, std::to_string(v1.size()), "version=2", &v2, "Download_NewDownload/Success",
       "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRecords();
    events_.Take();
    WriteFile(InFolder("game_package.zip"), c.cache);
    WriteSetting("GameConfig.ini", "Login", "FileTotalSize", c.storedSize);
    WriteSetting("DownLoad.ini", "Install", "Complete", "0");
    UsePackage(c.query);
    RunDownload();
    ExpectInstalled(*c.expected);
    EXPECT_EQ(PackageRequests("GET"), c.gets);
    const Events events = DownloaderEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Download_Resume/Success") +
                  std::count(events.begin(), events.end(), "Download_NewDownload/Success"),
              c.event != nullptr ? 1 : 0);
    if (c.event != nullptr) {
      EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    }
    const auto gets = RequestsTo(test::kPackagePath);
    for (const auto& request : gets) {
      if (request.method != "GET") continue;
      std::string range;
      for (const auto& [name, value] : request.headers) {
        if (name == "Range") range = value;
      }
      EXPECT_EQ(range, c.range);
    }
  }
}

// The progress counters of a resumed transfer start at the resume offset: the first figure the
// sink stores is at least the offset, and the total only the first time it is known.
TEST_F(DownloadEngineTest, StoreDownloadProgressKeepsTheFirstKnownTotal) {
  session_.totalBytes = 0;
  StoreDownloadProgress(300, 0, &session_);
  EXPECT_EQ(session_.downloadedBytes.load(), 300u);
  EXPECT_EQ(session_.totalBytes.load(), 0u);
  StoreDownloadProgress(400, 5000, &session_);
  StoreDownloadProgress(500, 9000, &session_);
  EXPECT_EQ(session_.downloadedBytes.load(), 500u);
  EXPECT_EQ(session_.totalBytes.load(), 5000u);
  StoreDownloadProgress(600, 9000, nullptr);  // no session: nothing stored
  EXPECT_EQ(session_.downloadedBytes.load(), 500u);
}

// A package above 4 GiB: the stored size compares as 64 bits and the resume offset is past 4 GiB.
// The cache is a sparse file; only its 100-byte tail is transferred. The transport's pattern file
// stands in for a package, so unpacking finds it broken: it is removed with its recorded size.
TEST_F(DownloadEngineTest, APackageAboveFourGibResumesAtASixtyFourBitOffset) {
  constexpr uint64_t kSize = (uint64_t{5} << 30) + 7;
  constexpr uint64_t kOffset = kSize - 100;
  {
    const int fd = ::open(InFolder("game_package.zip").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kOffset)), 0);
    ::close(fd);
  }
  WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(kSize));
  session_.SetPackageUrl(base::Utf8ToWide(Url("/test/file?size=" + std::to_string(kSize))));
  RunDownload();
  EXPECT_EQ(session_.downloadedBytes.load(), kSize);
  EXPECT_EQ(session_.totalBytes.load(), kSize);
  EXPECT_TRUE(Logged("DownloadThreadProc: local cache size=" + std::to_string(kOffset) +
                     ", resuming from offset=" + std::to_string(kOffset)));
  const auto requests = RequestsTo("/test/file");
  int ranged = 0;
  for (const auto& request : requests) {
    for (const auto& [name, value] : request.headers) {
      ranged += name == "Range" && value == "bytes=" + std::to_string(kOffset) + "-" ? 1 : 0;
    }
  }
  EXPECT_EQ(ranged, 1);
  ExpectFailed();  // not a ZIP archive
  EXPECT_FALSE(platform::PathExists(InFolder("game_package.zip")));
  EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileTotalSize"), "");
}

// Failures before and during the transfer end as failures: phase Failed, stop set, no flag; the
// partial file stays, and is always a prefix of the package.
TEST_F(DownloadEngineTest, FailuresEndWithoutAnInstallationAndKeepAPrefixOfThePackage) {
  const std::string package = ServerPackage();
  struct Case {
    const char* name;
    std::string url;
    std::string cache;
    const char* event;
    const char* log;
    size_t kept;  // bytes of the package on disk afterwards
  };
  const Case cases[] = {
      {"no package URL", "", "", "Download_UrlEmpty/Success", "DownloadThreadProc: download URL is empty", 0},
      {"size unknown", Url("/download/none"), "", "Download_GetSizeFail/Success", nullptr, 0},
      {"partial content from another start", Url(std::string(test::kPackagePath) + "?range_from_start=1"),
       package.substr(0, 300), "Download_Failed/Success", "DownloadThreadProc: download failed", 300},
      {"connection cut", Url(std::string(test::kPackagePath) + "?cut_after=500"), "", "Download_Failed/Success",
       "DownloadThreadProc: download failed", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.Take();
    platform::DeleteFileIfExists(InFolder("game_package.zip"));
    if (!c.cache.empty()) {
      WriteFile(InFolder("game_package.zip"), c.cache);
    }
    WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(package.size()));
    session_.SetPackageUrl(base::Utf8ToWide(c.url));
    RunDownload();
    ExpectFailed();
    const Events events = DownloaderEvents();
    EXPECT_EQ(events.back(), c.event);
    if (c.log != nullptr) {
      EXPECT_TRUE(Logged(c.log));
    }
    EXPECT_EQ(ReadFile(InFolder("game_package.zip")), package.substr(0, c.kept));
  }
  // The next start resumes what the cut left and completes the package.
  events_.Take();
  UsePackage();
  RunDownload();
  ExpectInstalled(package);
  const Events resumed = DownloaderEvents();
  EXPECT_NE(std::find(resumed.begin(), resumed.end(), "Download_Resume/Success"), resumed.end());
}

// An unpacking that fails ends as a failure with its own event, and never strands the player:
// a broken download is removed with its recorded size and validator, so the next start fetches it
// afresh; a package that could not be written out is kept and unpacked again once the way is clear;
// a shipped package is kept whatever it holds, since there is nothing to fetch it again from.
TEST_F(DownloadEngineTest, AFailedUnpackingEndsClearlyAndTheNextStartGetsPastIt) {
  const std::string query = "padding=65536";  // the middle of the package is stored padding
  const std::string package = ServerPackage(query);
  std::string damaged = package;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
  struct Case {
    const char* name;
    std::string cache;
    bool shipped;
    bool fileInTheWay;  // a file named "data" where the package has a folder
    const char* event;
    bool packageKept;
    int getsOfTheNextRun;  // -1: the next run is not made (nothing can recover a broken shipped package)
  };
  const Case cases[] = {
      {"damaged download", damaged, false, false, "Download_PackageBroken/Success", false, 1},
      {"game files cannot be written", package, false, true, "Download_ExtractWriteFail/Success", true, 0},
      {"damaged shipped package", damaged, true, false, "Download_PackageBroken/Success", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(InFolder("data"));
    WriteFile(InFolder("game_package.zip"), c.cache);
    WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(package.size()));
    // What an earlier run recorded for the package on disk: its size, and no validator, since the
    // account server's package carries none (a differing validator would drop the file at the probe).
    WriteSetting("GameConfig.ini", "Login", "FileValidator", "");
    WriteSetting("GameConfig.ini", "Login", "FullPackage", c.shipped ? "1" : "0");
    WriteSetting("DownLoad.ini", "Install", "Complete", "0");
    if (c.fileInTheWay) {
      WriteFile(InFolder("data"), "in the way");
    }
    UsePackage(query);
    Server().ClearRecords();
    events_.Take();
    RunDownload();
    ExpectFailed();
    const Events events = DownloaderEvents();
    EXPECT_EQ(events.back(), c.event);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Download_AllDone/Success"), 0);
    EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "0");
    if (c.packageKept) {
      EXPECT_EQ(ReadFile(InFolder("game_package.zip")), c.cache);
      EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileTotalSize"), std::to_string(package.size()));
    } else {
      EXPECT_FALSE(platform::PathExists(InFolder("game_package.zip")));
      EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileTotalSize"), "");
      EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileValidator"), "");
    }
    if (c.getsOfTheNextRun < 0) {
      continue;
    }
    std::filesystem::remove_all(InFolder("data"));
    Server().ClearRecords();
    RunDownload();
    ExpectInstalled(package);
    EXPECT_EQ(PackageRequests("GET"), c.getsOfTheNextRun);
  }
}

// Two page openers at one moment, and a third start while the worker runs (a release, a new
// creation and another opener): one worker, one transfer, one unpacking.
TEST_F(DownloadEngineTest, StartsWhileAWorkerRunsJoinIt) {
  const std::string query = "padding=1048576&chunk_delay_ms=20";
  const std::string package = ServerPackage(query);
  Server().ClearRecords();
  UsePackage(query);
  std::atomic<bool> go{false};
  auto open = [&go] {
    while (!go) std::this_thread::yield();
    StartDownloadGame();
  };
  std::thread first(open), second(open);
  go = true;
  first.join();
  second.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (session_.downloadedBytes == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(state_.phase.load(), DownloadPhase::Downloading) << "the transfer ended before the third start";
  StartDownloadGame();
  EXPECT_GT(session_.totalBytes.load(), 0u) << "the joining start reset the running worker's progress";
  ASSERT_TRUE(WaitForDownloadWorkers(std::chrono::seconds(60)));
  ExpectInstalled(package);
  EXPECT_EQ(PackageRequests("GET"), 1);
  EXPECT_EQ(events_.Count("Download_Start"), 1);
  EXPECT_EQ(events_.Count("Download_Joined"), 2);
  EXPECT_EQ(events_.Count("Download_AllDone"), 1);
  EXPECT_TRUE(Logged("StartDownloadGame: a download thread is already running, joining it"));
}

// A stop confirmed during the transfer aborts it: the partial file stays, the window set is
// closed, the host hears OnLoginResult(true), and the phase stays Downloading.
TEST_F(DownloadEngineTest, AStopDuringTheTransferEndsTheDownloaderEarly) {
  static std::atomic<HWND> closed{nullptr};
  closed = nullptr;
  SetDownloaderWindowHooks({[](HWND window) { closed = window; }, nullptr});
  const auto window = reinterpret_cast<HWND>(uintptr_t{0x1234});
  state_.progressWindow = window;
  UsePackage("padding=4194304&chunk_delay_ms=20");
  StartDownloadGame();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (session_.downloadedBytes < 65536 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  state_.stopRequested = true;
  ASSERT_TRUE(WaitForDownloadWorkers(std::chrono::seconds(30)));
  EXPECT_EQ(state_.phase.load(), DownloadPhase::Downloading);
  const Events events = DownloaderEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "Download_Aborted/Success");
  EXPECT_EQ(events.back(), "Download_EarlyExit/Success");
  EXPECT_TRUE(Logged("DownloadThreadProc: download aborted by user"));
  EXPECT_EQ(closed.load(), window);
  EXPECT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));
  const uint64_t kept = FileSize(InFolder("game_package.zip"));
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 4194304u);
  EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "");
}

// A stop noticed during unpacking ends early without the install flag.
TEST_F(DownloadEngineTest, AStopDuringUnpackingWritesNoInstallFlag) {
  static std::atomic<int> closes{0};
  closes = 0;
  SetDownloaderWindowHooks({[](HWND) { ++closes; }, nullptr});
  // Many files, so that unpacking lasts long enough to be stopped on its way.
  const std::string query = "padding=33554432&files=128";
  WriteFile(InFolder("game_package.zip"), ServerPackage(query));
  WriteSetting("GameConfig.ini", "Login", "FullPackage", "1");
  StartDownloadGame();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (state_.extractPercent <= kExtractStartPercent && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  state_.stopRequested = true;
  ASSERT_TRUE(WaitForDownloadWorkers(std::chrono::seconds(30)));
  EXPECT_EQ(state_.phase.load(), DownloadPhase::Extracting);
  const Events events = DownloaderEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "Download_ExtractAborted/Success");
  EXPECT_EQ(events.back(), "Download_EarlyExit/Success");
  EXPECT_EQ(std::count(events.begin(), events.end(), "ExtractZip_Done/Success"), 0);
  EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "0");
  EXPECT_EQ(closes.load(), 1);
}

// The game starts, and the shortcuts are made, once per run, even when two threads ask at once.
TEST_F(DownloadEngineTest, TheGameStartsOnceWhenTwoThreadsLaunchItAtOnce) {
  WriteFile(InFolder("game_package.zip"), ServerPackage());
  WriteSetting("GameConfig.ini", "Login", "FullPackage", "1");
  RunDownload();
  ASSERT_EQ(state_.phase.load(), DownloadPhase::Done);
  std::atomic<int> launched{0};
  std::atomic<bool> go{false};
  auto launch = [&] {
    while (!go) std::this_thread::yield();
    launched += LaunchGameOnce() ? 1 : 0;
  };
  std::thread first(launch), second(launch);
  go = true;
  first.join();
  second.join();
  EXPECT_EQ(launched.load(), 1);
  EXPECT_EQ(GameStarts(1), 1);
  EXPECT_EQ(GameStarts(0), 1) << "the game started a second time";
  EXPECT_EQ(events_.Count("Download_LaunchGame"), 1);
  const std::string name = "Brumvel\xEF\xBC\x9ASkyreach.desktop";
  EXPECT_NE(ReadFile(home_.File("Desktop/" + name)).find("Exec=\"" + InFolder("brumvel.exe") + "\""),
            std::string::npos);
  EXPECT_NE(ReadFile(home_.File("data/applications/Brumvel Skyreach/" + name)).find("Terminal=false"),
            std::string::npos);
  for (const std::string& entry :
       {home_.File("Desktop/" + name), home_.File("data/applications/Brumvel Skyreach/" + name)}) {
    const std::string command = "desktop-file-validate '" + entry + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

}  // namespace
}  // namespace orrin::download
