// Cases that used to leave a player stuck in downloader mode, one row each: how the package is
// made and served, what the program folder holds before each run, and how the rows end. Each row
// runs the downloader until the game is installed (byte for byte the served package and its
// files) and started once; every run before that must be a clear failure (phase Failed, the stop
// flag set, no install flag, the row's event) that the next run gets past.
//
// The package is served by a real nginx. Adding a row: write what happens before each run with
// the World's helpers (serve a package, plant a cache, change how nginx serves), and what the row
// expects.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/Text.h"
#include "download/DownloadEngine.h"
#include "download/DownloadFixture.h"
#include "download/DownloadState.h"
#include "download/PackageMaker.h"
#include "download/StaticPackageServer.h"
#include "platform/ProfileFile.h"
#include "session/CSessionMgr.h"

namespace orrin::download {
namespace {

using test::PackageEntry;
using test::ReadFile;
using test::WriteFile;
using test::ZipHost;

constexpr const char* kServed = "game_package.zip";

class StuckCasesTest;

// What a row's steps act on.
struct World {
  StuckCasesTest& fixture;
  test::StaticPackageServer& server;
  std::vector<PackageEntry> served;  // the entries of the package served now

  // Serves `entries` as the package (made on `host`); returns the archive's bytes.
  std::string Serve(const std::vector<PackageEntry>& entries, ZipHost host = ZipHost::Unix);
  // Serves `entries` with one byte of `damaged` (a stored entry among them) changed.
  void ServeDamaged(const std::vector<PackageEntry>& entries, const PackageEntry& damaged);
  // Plants `bytes` as the package on disk and records `recordedSize` as its size.
  void PlantCache(const std::string& bytes, uint64_t recordedSize);
};

// One run's step: what changes before the run.
using Step = std::function<void(World&)>;

struct StuckCase {
  const char* name;
  std::string serverDirectives;  // added to nginx's server block: how the package is served
  std::vector<Step> runs;        // before each run, in order; the row runs at most this many times
  int openers = 1;               // StartDownloadGame calls made at one moment in each run
  const char* failureEvent;      // what a failed run reports (null: a failed run is not expected)
  int maxGets;                   // package GET requests allowed in all
  std::vector<std::string> absentAfterwards;  // paths (relative to the program folder) never written
};

class StuckCasesTest : public test::DownloadTest {
 public:
  using DownloadTest::InFolder;
  using DownloadTest::WriteSetting;

 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // The login is taken as done: a finished installation starts the game at once.
    SetDownloaderWindowHooks({[](HWND) {}, [](HWND) { (void)LaunchGameOnce(); }, nullptr});
  }

  // Runs the downloader with `openers` starts at one moment, and waits for the worker.
  void RunOnce(int openers) {
    std::atomic<bool> go{false};
    std::vector<std::thread> starters;
    for (int i = 0; i < openers; ++i) {
      starters.emplace_back([&go] {
        while (!go) std::this_thread::yield();
        StartDownloadGame();
      });
    }
    go = true;
    for (std::thread& starter : starters) starter.join();
    ASSERT_TRUE(WaitForDownloadWorkers(std::chrono::seconds(60))) << "the download worker did not end";
  }

  void ExpectClearFailure(const StuckCase& row) {
    auto& state = DownloadState::Instance();
    EXPECT_EQ(state.phase.load(), DownloadPhase::Failed);
    EXPECT_TRUE(state.stopRequested);
    EXPECT_NE(ReadSetting("DownLoad.ini", "Install", "Complete"), "1") << "a failed run is taken for an installation";
    ASSERT_NE(row.failureEvent, nullptr) << "the run failed";
    EXPECT_EQ(events_.Count(row.failureEvent), 1) << "the failure was not reported as " << row.failureEvent;
  }

  void ExpectInstalledAndStartedOnce(const World& world) {
    EXPECT_EQ(ReadFile(InFolder(kServed)), ReadFile(world.server.Root() + "/" + kServed))
        << "the package on disk is not the served one";
    EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    for (const PackageEntry& entry : world.served) {
      EXPECT_EQ(ReadFile(InFolder(entry.name)), entry.content) << entry.name;
    }
    EXPECT_EQ(GameStarts(1), 1);
    EXPECT_EQ(GameStarts(0), 1) << "the game started more than once";
  }
};

std::string World::Serve(const std::vector<PackageEntry>& entries, ZipHost host) {
  served = entries;
  const std::string path = server.Root() + "/" + kServed;
  EXPECT_TRUE(test::MakeZip(path + ".new", entries, host));
  std::filesystem::rename(path + ".new", path);  // a host replaces a package in one step
  return ReadFile(path);
}

void World::ServeDamaged(const std::vector<PackageEntry>& entries, const PackageEntry& damaged) {
  (void)Serve(entries);
  const std::string broken = test::Damaged(server.Root() + "/" + kServed, damaged);
  ASSERT_FALSE(broken.empty());
  WriteFile(server.Root() + "/" + kServed, broken);
}

void World::PlantCache(const std::string& bytes, uint64_t recordedSize) {
  WriteFile(fixture.InFolder(kServed), bytes);
  fixture.WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(recordedSize));
}

// The sound package's stored entry, the one a damage hits.
PackageEntry LargeEntry() { return test::SoundPackage()[2]; }

const Step kServeSound = [](World& world) { (void)world.Serve(test::SoundPackage()); };

TEST_F(StuckCasesTest, EveryRowEndsInstalledOrInAFailureTheNextRunGetsPast) {
  const StuckCase rows[] = {
      {"damaged package on disk with its recorded size",
       "",
       {[](World& world) {
          const std::string sound = world.Serve(test::SoundPackage());
          const std::string path = world.server.Root() + "/" + kServed;
          world.PlantCache(test::Damaged(path, LargeEntry()), sound.size());
        },
        [](World&) {}},
       1,
       "Download_PackageBroken",
       1,
       {}},
      {"damaged package served, then a sound one",
       "",
       {[](World& world) { world.ServeDamaged(test::SoundPackage(), LargeEntry()); }, kServeSound},
       1,
       "Download_PackageBroken",
       2,
       {}},
      {"entry leaving the folder (../x), then a sound package",
       "",
       {[](World& world) {
          auto entries = test::SoundPackage();
          entries.push_back({"../escaped_by_package", "x", 0644, false});
          (void)world.Serve(entries);
        },
        kServeSound},
       1,
       "Download_PackageBroken",
       2,
       {"../escaped_by_package"}},
      {"own DownLoad.ini before a damaged entry, then a sound package",
       "",
       {[](World& world) {
          auto entries = test::SoundPackage();
          entries.insert(entries.begin(), {"DownLoad.ini", "[Install]\nComplete=1\n", 0644, false});
          world.ServeDamaged(entries, LargeEntry());
        },
        kServeSound},
       1,
       "Download_PackageBroken",
       2,
       {}},
      {"zipped on Windows (no Unix modes)",
       "",
       {[](World& world) { world.Serve(test::SoundPackage(), ZipHost::Windows); }},
       1,
       nullptr,
       1,
       {}},
      {"two openers at one moment",
       "limit_rate 1m;",
       {[](World& world) {
         auto entries = test::SoundPackage();
         entries.push_back({"data/padding.bin", std::string(size_t{1} << 20, 'p'), 0644, true});
         (void)world.Serve(entries);
       }},
       2,
       nullptr,
       1,
       {}},
  };
  for (const StuckCase& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts with an empty program folder.
    hostFolder_.reset();
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directory(Folder());
    hostFolder_ = std::make_unique<platform::ScopedHostFolder>(Folder());
    test::StaticPackageServer server(row.serverDirectives);
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    session::CSessionMgr::Instance().SetPackageUrl(base::Utf8ToWide(server.Url(kServed)));
    World world{*this, server, {}};
    bool installed = false;
    for (size_t run = 0; run < row.runs.size() && !installed; ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      events_.Take();
      row.runs[run](world);
      RunOnce(row.openers);
      installed = DownloadState::Instance().phase == DownloadPhase::Done;
      if (!installed) {
        ExpectClearFailure(row);
      }
    }
    ASSERT_TRUE(installed) << "still not installed after " << row.runs.size() << " runs";
    ExpectInstalledAndStartedOnce(world);
    EXPECT_LE(server.Requests("GET", kServed), row.maxGets);
    for (const std::string& path : row.absentAfterwards) {
      EXPECT_FALSE(platform::PathExists(InFolder(path))) << path << " was written";
    }
  }
}

}  // namespace
}  // namespace orrin::download
