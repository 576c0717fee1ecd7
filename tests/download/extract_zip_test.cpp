// Unpacking archives made by Python's zipfile and Info-ZIP zip: where entries land, the progress
// figure, a stop on the way, and the archives that must end as a failure without writing anything
// outside the destination.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/Text.h"
#include "download/DownloadState.h"
#include "download/ExtractZip.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"

namespace orrin::download {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs a Python program that writes the archive at sys.argv[1] with zipfile.
void MakeWithPython(const std::string& archive, const std::string& program) {
  TempDir scratch;
  WriteFile(scratch.File("make.py"), "import sys, zipfile\n" + program);
  const std::string command = "/usr/bin/python3 " + scratch.File("make.py") + " '" + archive + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class ExtractZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stats::StaticWrapper::Instance().SetSink(&events_);
    state_.stopRequested = false;
    state_.extractPercent = kExtractStartPercent;
    fs::create_directory(Destination());
  }
  void TearDown() override { stats::StaticWrapper::Instance().SetSink(nullptr); }

  [[nodiscard]] std::string Archive() const { return work_.File("package.zip"); }
  // The destination folder, inside the work folder so that an escape would land beside it.
  [[nodiscard]] std::string Destination() const { return work_.File("game"); }
  ExtractOutcome Extract() {
    return ExtractZip(base::Utf8ToWide(Archive()), base::Utf8ToWide(Destination() + "/"));
  }
  // Every path below the work folder except the archive and the destination's content.
  [[nodiscard]] std::vector<std::string> OutsideDestination() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(work_.Path())) {
      const std::string path = entry.path().string();
      if (path != Archive() && path != Destination() && path.rfind(Destination() + "/", 0) != 0) {
        found.push_back(path);
      }
    }
    return found;
  }

  TempDir work_;
  test::RecordingSink events_;
  test::ScopedLogCapture log_;
  DownloadState& state_ = DownloadState::Instance();
};

// The walk's cases: nested names without folder entries, a folder entry, one 1,000-byte file,
// only empty files, no entries at all.
TEST_F(ExtractZipTest, EntriesLandBelowTheDestinationWithTheProgressFigure) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::pair<std::string, long>> files;  // path and size; -1 for a folder
    int percent;
    bool doneEvent;
  };
  const Case cases[] = {
      {"nested names", "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                       "z.writestr('data/maps/a.bin', b'x' * 300)\nz.close()\n",
       {{"data/maps/a.bin", 300}, {"data/maps", -1}}, 99, true},
      {"folder entry", "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('data/', b'')\nz.close()\n",
       {{"data", -1}}, 99, true},
      {"one 1,000-byte file", "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('one.bin', b'1' * 1000)\nz.close()\n",
       {{"one.bin", 1000}}, 99, true},
      {"only empty files", "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('a', b'')\nz.writestr('b/c', b'')\nz.close()\n",
       {{"a", 0}, {"b/c", 0}}, 99, true},
      {"no entries", "zipfile.ZipFile(sys.argv[1], 'w').close()\n", {}, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Destination());
    fs::create_directory(Destination());
    state_.extractPercent = kExtractStartPercent;
    events_.Take();
    MakeWithPython(Archive(), c.program);
    EXPECT_EQ(Extract(), ExtractOutcome::Completed);
    for (const auto& [path, size] : c.files) {
      const std::string full = Destination() + "/" + path;
      if (size < 0) {
        EXPECT_TRUE(fs::is_directory(full)) << path;
      } else {
        EXPECT_TRUE(fs::is_regular_file(full)) << path;
        EXPECT_EQ(ReadFile(full).size(), static_cast<size_t>(size)) << path;
      }
    }
    EXPECT_EQ(state_.extractPercent.load(), c.percent);
    EXPECT_EQ(events_.Count("ExtractZip_Done"), c.doneEvent ? 1 : 0);
    EXPECT_TRUE(OutsideDestination().empty());
  }
}

// Archives made by Python's zipfile and by Info-ZIP zip from the same tree unpack to exactly that
// tree, the executable bit included.
TEST_F(ExtractZipTest, ZipfileAndInfoZipArchivesUnpackByteIdentically) {
  TempDir source;
  fs::create_directories(source.File("tree/bin"));
  fs::create_directories(source.File("tree/empty folder"));
  std::string binary(70000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 31) % 256);
  WriteFile(source.File("tree/bin/brumvel.exe"), "#!/bin/sh\nexit 0\n");
  chmod(source.File("tree/bin/brumvel.exe").c_str(), 0755);
  WriteFile(source.File("tree/data.bin"), binary);
  WriteFile(source.File("tree/\xE6\x96\x87\xE4\xBB\xB6.txt"), "utf-8 name\n");
  WriteFile(source.File("tree/empty.txt"), "");
  struct Maker {
    const char* name;
    std::string command;
  };
  const Maker makers[] = {
      {"Info-ZIP zip", "cd '" + source.File("tree") + "' && zip -qr '" + Archive() + "' ."},
      {"Python zipfile", "cd '" + source.File("tree") + "' && /usr/bin/python3 -c \"import sys, zipfile, os\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                         "[z.write(os.path.join(r, n)) for r, ds, fs in os.walk('.') for n in ds + fs]\n"
                         "z.close()\" '" + Archive() + "'"},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    fs::remove(Archive());
    fs::remove_all(Destination());
    fs::create_directory(Destination());
    ASSERT_EQ(std::system(maker.command.c_str()), 0);
    ASSERT_EQ(Extract(), ExtractOutcome::Completed);
    const std::string diff = "diff -r '" + source.File("tree") + "' '" + Destination() + "'";
    EXPECT_EQ(std::system(diff.c_str()), 0) << "the unpacked tree differs";
    EXPECT_EQ(access((Destination() + "/bin/brumvel.exe").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_directory(Destination() + "/empty folder"));
  }
}

// Names that would leave the destination and links are refused: the extraction fails and nothing
// is written outside the destination.
TEST_F(ExtractZipTest, NamesThatLeaveTheDestinationAndLinksAreRefused) {
  struct Case {
    const char* name;
    const char* entry;  // Python expression of the ZipInfo set-up
  };
  const Case cases[] = {
      {"dot-dot", "zipfile.ZipInfo('../escaped.txt')"},
      {"dot-dot inside", "zipfile.ZipInfo('data/../../escaped.txt')"},
      {"absolute", "zipfile.ZipInfo('/tmp/escaped.txt')"},
      {"backslash", "zipfile.ZipInfo('data\\\\..\\\\..\\\\escaped.txt')"},
      {"drive", "zipfile.ZipInfo('C:/escaped.txt')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWithPython(Archive(), std::string("z = zipfile.ZipFile(sys.argv[1], 'w')\n") +
                                  "z.writestr('first.txt', b'ok')\n"
                                  "z.writestr(" + c.entry + ", b'escaped')\nz.close()\n");
    EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
    EXPECT_TRUE(OutsideDestination().empty()) << OutsideDestination().front();
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
  }
  // A link entry pointing outside, then a file written "through" it.
  MakeWithPython(Archive(), "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "link = zipfile.ZipInfo('out')\nlink.create_system = 3\n"
                            "link.external_attr = 0o120777 << 16\nz.writestr(link, '..')\n"
                            "z.writestr('out/escaped.txt', b'escaped')\nz.close()\n");
  EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
  EXPECT_FALSE(fs::is_symlink(Destination() + "/out"));
  EXPECT_TRUE(OutsideDestination().empty());
}

// The permission bits an entry carries are kept, but never setuid, setgid or sticky.
TEST_F(ExtractZipTest, PermissionBitsAreKeptWithoutSetuidOrSetgid) {
  MakeWithPython(Archive(), "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "for name, mode in (('run', 0o104755), ('group', 0o102750), ('plain', 0o100600)):\n"
                            "    i = zipfile.ZipInfo(name); i.create_system = 3; i.external_attr = mode << 16\n"
                            "    z.writestr(i, b'#!/bin/sh\\n')\n"
                            "z.close()\n");
  ASSERT_EQ(Extract(), ExtractOutcome::Completed);
  EXPECT_EQ(ModeOf(Destination() + "/run") & 07777, 0755u);
  EXPECT_EQ(ModeOf(Destination() + "/group") & 07777, 0750u);
  EXPECT_EQ(ModeOf(Destination() + "/plain") & 07777, 0600u);
}

// A damaged entry (its CRC does not match), an archive that is no archive, and a full disk end as
// failures.
TEST_F(ExtractZipTest, DamagedArchivesAndWriteErrorsEndAsFailures) {
  MakeWithPython(Archive(), "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('a.txt', b'A' * 5000)\nz.close()\n");
  std::string bytes = ReadFile(Archive());
  const size_t data = bytes.find(std::string(100, 'A'));
  ASSERT_NE(data, std::string::npos);
  bytes[data + 10] = 'B';
  WriteFile(Archive(), bytes);
  EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken) << "a CRC error went unnoticed";
  EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);

  WriteFile(Archive(), "not a zip archive");
  EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
  EXPECT_EQ(events_.Count("ExtractZip_OpenFail"), 1);

  // A file size limit stands in for a full disk: the write fails with EFBIG (SIGXFSZ ignored).
  MakeWithPython(Archive(), "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                            "z.writestr('big.bin', b'Z' * (1 << 20))\nz.close()\n");
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limited = previous;
  limited.rlim_cur = 256 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const ExtractOutcome outcome = Extract();
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(outcome, ExtractOutcome::WriteFailed) << "a write error went unnoticed";
}

// A stop during the second of three files leaves it partial and the third not created.
TEST_F(ExtractZipTest, AStopInTheSecondOfThreeFilesLeavesItPartial) {
  MakeWithPython(Archive(), "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                            "z.writestr('1.bin', b'1' * 1000)\n"
                            "z.writestr('2.bin', b'\\0' * (32 << 20))\n"
                            "z.writestr('3.bin', b'3' * 1000)\nz.close()\n");
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    // The figure leaves 90 only once the second file is well under way.
    while (!done && state_.extractPercent <= kExtractStartPercent) std::this_thread::yield();
    state_.stopRequested = true;
  });
  const ExtractOutcome outcome = Extract();
  done = true;
  watcher.join();
  ASSERT_EQ(outcome, ExtractOutcome::Stopped);
  EXPECT_EQ(ReadFile(Destination() + "/1.bin").size(), 1000u);
  const size_t second = ReadFile(Destination() + "/2.bin").size();
  EXPECT_GT(second, 0u);
  EXPECT_LT(second, size_t{32} << 20);
  EXPECT_FALSE(fs::exists(Destination() + "/3.bin"));
  const auto messages = log_.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "ExtractZip: aborted by user"), messages.end());
  EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
}

}  // namespace
}  // namespace orrin::download
