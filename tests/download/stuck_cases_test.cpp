// Cases that used to leave a player stuck in downloader mode, one row each: how the package is
// made and served, what the program folder holds before each run, and how the rows end. Each row
// runs the downloader until the game is installed (byte for byte the served package and its
// files) and started once; each of the row's failing runs before that must be a clear failure
// (phase Failed, the stop flag set, no install flag, the row's event and log line) that the next
// run gets past. A package that is itself wrong fails every run the same way and installs nothing.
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
#include "platform/ProfileFile.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/NginxServer.h"

namespace orrin::download {
namespace {

using test::PackageEntry;
using test::ReadFile;
using test::WriteFile;
using test::ZipHost;

constexpr const char* kServed = "game_package.zip";
// The modification time of the first package a row serves; each later one is 10 minutes newer, so
// that nginx gives every version its own ETag and Last-Modified even within one second.
constexpr long kFirstBuild = 1700000000;

class StuckCasesTest;

// What a row's steps act on.
struct World {
  StuckCasesTest& fixture;
  const std::string root;            // the folder nginx serves
  const std::string url;             // the package's address
  std::vector<PackageEntry> served;  // the entries of the package served now
  int versions = 0;                  // packages served so far

  // Serves `entries` as the package (made on `host`) with a modification time of its own; returns
  // the archive's bytes.
  std::string Serve(const std::vector<PackageEntry>& entries, ZipHost host = ZipHost::Unix);
  // Serves `entries` with one byte of `damaged` (a stored entry among them) changed.
  void ServeDamaged(const std::vector<PackageEntry>& entries, const PackageEntry& damaged);
  // Plants `bytes` as the package on disk, recorded as the package served now (its size and
  // validator), as a run that fetched it would have left it.
  void PlantCache(const std::string& bytes);
};

// One run's step: what changes before the run.
using Step = std::function<void(World&)>;

struct StuckCase {
  const char* name;
  std::string serverDirectives;  // added to nginx's server block: how the package is served
  std::vector<Step> runs;        // before each run, in order; the row runs this many times
  int openers = 1;               // StartDownloadGame calls made at one moment in each run
  size_t failingRuns;            // the first runs that end in a clear failure; every one when it is runs.size()
  const char* failureEvent;      // what a failed run reports
  const char* failureLog;        // the start of a log line each failed run writes
  int maxGets;                   // package GET requests allowed in all
  std::vector<std::string> absentAfterwards;  // paths (relative to the program folder) never written
  const char* telling = nullptr;              // the start of a log line that shows the runs met the row's case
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

  // Runs the downloader with `openers` starts at one moment, and waits for the worker; false (with
  // a test failure) when it did not end.
  [[nodiscard]] bool RunOnce(int openers) {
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
    const bool ended = WaitForDownloadWorkers(std::chrono::seconds(60));
    EXPECT_TRUE(ended) << "the download worker did not end";
    return ended;
  }

  void RunRow(const StuckCase& row) {
    ASSERT_LE(row.failingRuns, row.runs.size());
    // Every row starts with an empty program folder.
    hostFolder_.reset();
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directory(Folder());
    hostFolder_ = std::make_unique<platform::ScopedHostFolder>(Folder());
    test::TempDir root;
    test::NginxServer server(root.Path(), {.directives = row.serverDirectives});
    ASSERT_TRUE(server.Running()) << server.StartError();
    const std::string path = std::string("/") + kServed;
    World world{*this, root.Path(), server.Url(path), {}};
    session::CSessionMgr::Instance().SetPackageUrl(base::Utf8ToWide(world.url));
    const size_t rowLogStart = log_.Messages().size();
    for (size_t run = 0; run < row.runs.size(); ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      events_.Take();
      const size_t logStart = log_.Messages().size();
      row.runs[run](world);
      if (!RunOnce(row.openers)) return;
      const bool installed = DownloadState::Instance().phase == DownloadPhase::Done;
      if (run < row.failingRuns) {
        if (installed) {
          ADD_FAILURE() << "the run was to fail";
          (void)GameStarts(1);  // so that the game's start does not land in the next row's folder
          return;
        }
        ExpectClearFailure(row, logStart);
      } else {
        ASSERT_TRUE(installed) << "not installed after " << run + 1 << " runs";
      }
    }
    if (row.failingRuns < row.runs.size()) {
      ExpectInstalledAndStartedOnce(world);
    } else {
      ExpectNothingInstalled();
    }
    EXPECT_LE(server.Requests("GET", path), row.maxGets);
    for (const std::string& absent : row.absentAfterwards) {
      EXPECT_FALSE(platform::PathExists(InFolder(absent))) << absent << " was written";
    }
    if (row.telling != nullptr) {
      EXPECT_TRUE(LoggedSince(rowLogStart, row.telling)) << "no log line starting with: " << row.telling;
    }
  }

  [[nodiscard]] bool LoggedSince(size_t logStart, const std::string& start) const {
    const std::vector<std::string> messages = log_.Messages();
    for (size_t i = logStart; i < messages.size(); ++i) {
      if (messages[i].rfind(start, 0) == 0) return true;
    }
    return false;
  }

  // `logStart`: the number of log lines written before the run.
  void ExpectClearFailure(const StuckCase& row, size_t logStart) {
    auto& state = DownloadState::Instance();
    EXPECT_EQ(state.phase.load(), DownloadPhase::Failed);
    EXPECT_TRUE(state.stopRequested);
    EXPECT_NE(ReadSetting("DownLoad.ini", "Install", "Complete"), "1") << "a failed run is taken for an installation";
    ASSERT_NE(row.failureEvent, nullptr) << "the run failed";
    EXPECT_EQ(events_.Count(row.failureEvent), 1) << "the failure was not reported as " << row.failureEvent;
    ASSERT_NE(row.failureLog, nullptr);
    EXPECT_TRUE(LoggedSince(logStart, row.failureLog)) << "no log line starting with: " << row.failureLog;
  }

  void ExpectInstalledAndStartedOnce(const World& world) {
    EXPECT_EQ(ReadFile(InFolder(kServed)), ReadFile(world.root + "/" + kServed))
        << "the package on disk is not the served one";
    EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    for (const PackageEntry& entry : world.served) {
      if (entry.link) {
        EXPECT_TRUE(std::filesystem::is_symlink(InFolder(entry.name))) << entry.name << " is no link";
        EXPECT_EQ(std::filesystem::read_symlink(InFolder(entry.name)).string(), entry.content) << entry.name;
      } else {
        EXPECT_EQ(ReadFile(InFolder(entry.name)), entry.content) << entry.name;
      }
    }
    EXPECT_EQ(GameStarts(1), 1);
    EXPECT_EQ(GameStarts(0), 1) << "the game started more than once";
  }

  // The end of a package that is itself wrong: nothing installed, nothing started, and the package
  // not kept for a next run to unpack again.
  void ExpectNothingInstalled() {
    EXPECT_NE(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    EXPECT_FALSE(platform::PathExists(InFolder(kServed))) << "the wrong package was kept";
    EXPECT_EQ(GameStarts(0), 0) << "the game started";
  }
};

std::string World::Serve(const std::vector<PackageEntry>& entries, ZipHost host) {
  served = entries;
  const std::string path = root + "/" + kServed;
  EXPECT_TRUE(test::MakeZip(path + ".new", entries, host));
  test::SetModificationTime(path + ".new", kFirstBuild + 600L * versions++);
  std::filesystem::rename(path + ".new", path);  // a host replaces a package in one step
  return ReadFile(path);
}

void World::ServeDamaged(const std::vector<PackageEntry>& entries, const PackageEntry& damaged) {
  (void)Serve(entries);
  const std::string path = root + "/" + kServed;
  const std::string broken = test::Damaged(path, damaged);
  ASSERT_FALSE(broken.empty());
  WriteFile(path + ".new", broken);
  test::SetModificationTime(path + ".new", kFirstBuild + 600L * versions++);
  std::filesystem::rename(path + ".new", path);
}

void World::PlantCache(const std::string& bytes) {
  uint64_t size = 0;
  std::string validator;
  ASSERT_TRUE(session::SessionApi::Instance().GetFileSize(url, size, &validator));
  WriteFile(fixture.InFolder(kServed), bytes);
  fixture.WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(size));
  fixture.WriteSetting("GameConfig.ini", "Login", "FileValidator", validator);
}

// The sound package's stored entry, the one a damage hits.
PackageEntry LargeEntry() { return test::SoundPackage()[2]; }

const Step kServeSound = [](World& world) { (void)world.Serve(test::SoundPackage()); };

constexpr const char* kBrokenDeleted = "DownloadThreadProc: extraction failed, the package is broken, deleting it";

TEST_F(StuckCasesTest, EveryRowEndsInstalledOrInAFailureTheNextRunGetsPast) {
  const StuckCase rows[] = {
      {"damaged package on disk with its recorded size",
       "",
       {[](World& world) {
          (void)world.Serve(test::SoundPackage());
          world.PlantCache(test::Damaged(world.root + "/" + kServed, LargeEntry()));
        },
        [](World&) {}},
       1,
       1,
       "Download_PackageBroken",
       kBrokenDeleted,
       1,
       {}},
      {"damaged package served, then a sound one",
       "",
       {[](World& world) { world.ServeDamaged(test::SoundPackage(), LargeEntry()); }, kServeSound},
       1,
       1,
       "Download_PackageBroken",
       kBrokenDeleted,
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
       1,
       "Download_PackageBroken",
       "ExtractZip: refused entry ../escaped_by_package: it would leave the destination",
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
       1,
       "Download_PackageBroken",
       "ExtractZip: refused entry DownLoad.ini: it would replace a file of the downloader",
       2,
       {}},
      // The package itself is wrong: every run fetches it again (the refused package is not kept)
      // and fails the same way, writing none of its files, until the host serves a sound one.
      {"own DownLoad.ini in an otherwise sound package",
       "",
       {[](World& world) {
          auto entries = test::SoundPackage();
          entries.push_back({"DownLoad.ini", "[Install]\nComplete=1\n", 0644, false});
          (void)world.Serve(entries);
        },
        [](World&) {}},
       1,
       2,
       "Download_PackageBroken",
       "ExtractZip: refused entry DownLoad.ini: it would replace a file of the downloader",
       2,
       {"brumvel.exe", "data/maps/a.txt", "data/large.bin"}},
      {"zipped on Windows (no Unix modes)",
       "",
       {[](World& world) { world.Serve(test::SoundPackage(), ZipHost::Windows); }},
       1,
       0,
       nullptr,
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
       0,
       nullptr,
       nullptr,
       1,
       {}},
      {"half a package on disk, the Range ignored (nginx max_ranges 0)",
       "max_ranges 0;",
       {[](World& world) {
         const std::string sound = world.Serve(test::SoundPackage());
         world.PlantCache(sound.substr(0, sound.size() / 2));
       }},
       1,
       0,
       nullptr,
       nullptr,
       1,
       {},
       "DownloadFilebyOffset: the server sent the whole package"},
      {"half a package on disk, then replaced on the server by one of the same size",
       "",
       {[](World& world) {
         const std::string first = world.Serve(test::SoundPackage());
         world.PlantCache(first.substr(0, first.size() / 2));
         auto next = test::SoundPackage();
         next[2].content[next[2].content.size() / 2] = 'Z';  // a stored entry: the size stays
         const std::string second = world.Serve(next);
         ASSERT_EQ(second.size(), first.size());
         ASSERT_NE(second, first);
       }},
       1,
       0,
       nullptr,
       nullptr,
       1,
       {},
       "DownloadThreadProc: package validator changed, deleting local cache"},
      // As Info-ZIP's `zip -y` stores it: the link comes before its target. The game reads through
      // the link, so it starts only when the link leads to the library.
      {"relative link inside (lib/libfoo.so.1 -> libfoo.so.1.2)",
       "",
       {[](World& world) {
         (void)world.Serve({{"brumvel.exe",
                             "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                             "[ \"$(cat \"$d/lib/libfoo.so.1\")\" = foo ] &&\n"
                             "  echo started >> \"$d/brumvel_started.txt\"\n",
                             0755},
                            {"lib/libfoo.so.1", "libfoo.so.1.2", 0777, false, true},
                            {"lib/libfoo.so.1.2", "foo\n", 0644}});
       }},
       1,
       0,
       nullptr,
       nullptr,
       1,
       {}},
      // "数据/中文.txt" written in GBK without the UTF-8 flag, as Chinese Windows tools do; on disk
      // the name is UTF-8.
      {"GBK entry names without the UTF-8 flag",
       "",
       {[](World& world) {
         auto entries = test::SoundPackage();
         const char* name = "\xE6\x95\xB0\xE6\x8D\xAE/\xE4\xB8\xAD\xE6\x96\x87.txt";
         entries.push_back({name, "gbk\n", 0644, false, false, true});
         (void)world.Serve(entries);
       }},
       1,
       0,
       nullptr,
       nullptr,
       1,
       {}},
  };
  for (const StuckCase& row : rows) {
    SCOPED_TRACE(row.name);
    RunRow(row);
  }
}

}  // namespace
}  // namespace orrin::download
