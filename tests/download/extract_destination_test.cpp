// The destination side of the extraction: what is already in the game folder (another user's
// folder, a link, a file that is a hard link to something outside) and a local user who swaps a
// folder for a link while the package is being unpacked. Nothing may ever be written outside the
// destination, and a file at a target is replaced, never written through.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "download/ExtractFixture.h"

namespace orrin::download {
namespace {

namespace fs = std::filesystem;
using test::MakeWithPython;
using test::Quoted;
using test::ReadFile;
using test::RunShell;
using test::TempDir;
using test::WriteFile;

using ExtractDestinationTest = test::ExtractZipTest;

// Whether every byte of the file at `path` is zero. Only the parts that hold data are read (gaps
// read as zeros by definition), so a sparse file of gigabytes is checked in a moment.
bool HoldsOnlyZeros(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool zeros = true;
  off_t position = 0;
  for (off_t data = lseek(fd, position, SEEK_DATA); zeros && data >= 0; data = lseek(fd, position, SEEK_DATA)) {
    const off_t gap = lseek(fd, data, SEEK_HOLE);
    for (off_t at = data; zeros && at < gap;) {
      const ssize_t read = pread(fd, buffer.data(), std::min<off_t>(gap - at, static_cast<off_t>(buffer.size())), at);
      zeros = read > 0 && std::all_of(buffer.begin(), buffer.begin() + read, [](char c) { return c == 0; });
      at += read;
    }
    position = gap;
  }
  close(fd);
  return zeros;
}

constexpr const char* kOneFileInData =
    "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('data/x.txt', b'package')\nz.close()\n";

// What stands in the way of data/x.txt decides the outcome: a folder of this user is used, a link
// or a file where the folder should be stops the extraction as a write failure (the package is
// sound), and nothing is written through the link.
TEST_F(ExtractDestinationTest, WhatIsInTheWayIsNeverFollowed) {
  struct Case {
    const char* name;
    const char* setUp;  // shell commands run in the destination; $OUT is a folder outside it
    ExtractOutcome outcome;
  };
  const Case cases[] = {
      {"own folder", "mkdir data", ExtractOutcome::Completed},
      {"link to a folder outside", "ln -s \"$OUT\" data", ExtractOutcome::WriteFailed},
      {"link to a folder inside", "mkdir real && ln -s real data", ExtractOutcome::WriteFailed},
      {"file", "echo file > data", ExtractOutcome::WriteFailed},
  };
  TempDir outside;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDestination();
    MakeWithPython(Archive(), kOneFileInData);
    RunShell("cd " + Quoted(Destination()) + " && OUT=" + Quoted(outside.Path()) + " && " + c.setUp);
    EXPECT_EQ(Extract(), c.outcome);
    if (c.outcome == ExtractOutcome::WriteFailed) {
      EXPECT_TRUE(Logged("ExtractZip: cannot create file " + Destination() + "/data/x.txt"));
    }
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "written through a link";
    EXPECT_FALSE(fs::exists(Destination() + "/real/x.txt")) << "written through a link";
  }
}

// A file at a target is replaced: a hard link to a file outside, or a link to one, keeps the
// outside file as it was.
TEST_F(ExtractDestinationTest, AFileAtATargetIsReplacedNotWrittenThrough) {
  TempDir outside;
  WriteFile(outside.File("hard.txt"), "outside");
  WriteFile(outside.File("soft.txt"), "outside");
  fs::create_directory(Destination() + "/data");
  ASSERT_EQ(link(outside.File("hard.txt").c_str(), (Destination() + "/data/x.txt").c_str()), 0);
  fs::create_symlink(outside.File("soft.txt"), Destination() + "/data/y.txt");
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "z.writestr('data/x.txt', b'package')\nz.writestr('data/y.txt', b'package')\nz.close()\n");
  ASSERT_EQ(Extract(), ExtractOutcome::Completed);
  EXPECT_EQ(ReadFile(outside.File("hard.txt")), "outside");
  EXPECT_EQ(ReadFile(outside.File("soft.txt")), "outside");
  EXPECT_EQ(ReadFile(Destination() + "/data/x.txt"), "package");
  EXPECT_FALSE(fs::is_symlink(Destination() + "/data/y.txt"));
  EXPECT_EQ(ReadFile(Destination() + "/data/y.txt"), "package");
}

// A destination that is a link, not a folder, is refused.
TEST_F(ExtractDestinationTest, TheDestinationMustBeARealFolder) {
  TempDir outside;
  fs::remove(Destination());
  fs::create_directory_symlink(outside.Path(), Destination());
  MakeWithPython(Archive(), kOneFileInData);
  EXPECT_EQ(Extract(), ExtractOutcome::WriteFailed);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// A folder in the destination that belongs to another user is not written into (as root, the test
// gives the folder to "nobody"; as anyone else it cannot and is skipped).
TEST_F(ExtractDestinationTest, AFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can give a folder to another user";
  }
  constexpr uid_t kNobody = 65534;
  fs::create_directory(Destination() + "/data");
  ASSERT_EQ(chown((Destination() + "/data").c_str(), kNobody, kNobody), 0);
  MakeWithPython(Archive(), kOneFileInData);
  EXPECT_EQ(Extract(), ExtractOutcome::WriteFailed);
  EXPECT_FALSE(fs::exists(Destination() + "/data/x.txt"));
  EXPECT_TRUE(Logged("belongs to another user"));
}

// Another local user swaps data/ for a link to a folder outside, and back, as fast as it can while
// many entries are written below it, for many rounds. Each round ends in completion or in a write
// failure, and never with anything outside the destination.
TEST_F(ExtractDestinationTest, AFolderSwappedForALinkDuringExtractionIsNeverFollowed) {
  constexpr int kRounds = 40;
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "for i in range(400):\n"
                 "    z.writestr('data/%d/f%03d.txt' % (i % 4, i), b'package %d' % i)\n"
                 "z.close()\n");
  TempDir outside;
  const std::string data = Destination() + "/data";
  const std::string moved = Destination() + "/data.moved";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // watchdog
  int completed = 0;
  int failed = 0;
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
    ResetDestination();
    std::atomic<bool> extracting{true};
    std::thread swapper([&] {
      while (extracting && std::chrono::steady_clock::now() < deadline) {
        if (std::rename(data.c_str(), moved.c_str()) == 0) {
          (void)symlink(outside.Path().c_str(), data.c_str());
          std::this_thread::yield();
          (void)unlink(data.c_str());
          (void)std::rename(moved.c_str(), data.c_str());
        }
        std::this_thread::yield();
      }
    });
    const ExtractOutcome outcome = Extract();
    extracting = false;
    swapper.join();
    ASSERT_TRUE(outcome == ExtractOutcome::Completed || outcome == ExtractOutcome::WriteFailed)
        << static_cast<int>(outcome);
    (outcome == ExtractOutcome::Completed ? completed : failed) += 1;
    ASSERT_TRUE(fs::is_empty(outside.Path())) << "round " << round << " wrote outside the destination";
  }
  std::printf("swapped rounds: %d completed, %d stopped by the swap\n", completed, failed);
  EXPECT_GT(failed, 0) << "the swap never met the extraction; the test proves nothing";
}

// An entry of over 4 GiB (ZIP64) is written whole: the archive made by Python's zipfile with
// force_zip64 holds deflated zeros, so it stays small; the unpacked file is checked for its size
// and for being zeros throughout.
TEST_F(ExtractDestinationTest, AnEntryOfOverFourGibibytesIsWrittenWhole) {
  constexpr uint64_t kSize = (uint64_t{4} << 30) + 12345;
  struct statvfs disk {};
  ASSERT_EQ(statvfs(work_.Path().c_str(), &disk), 0);
  if (static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kSize + (uint64_t{1} << 30)) {
    GTEST_SKIP() << "the temporary folder " << work_.Path() << " cannot hold 5 GiB; set TMPDIR to one that can";
  }
  // Deflate output after a full flush does not depend on what came before, so one compressed block
  // of 16 MiB of zeros stands for every such block; zipfile still writes the headers, the ZIP64
  // records and the CRC of the real data.
  MakeWithPython(Archive(),
                 "import zlib\n"
                 "chunk = bytes(1 << 24); tail = bytes(12345)\n"
                 "real = zlib.compressobj(1, zlib.DEFLATED, -15)\n"
                 "block = real.compress(chunk) + real.flush(zlib.Z_FULL_FLUSH)\n"
                 "end = real.compress(tail) + real.flush()\n"
                 "class RepeatedZeros:\n"
                 "    def compress(self, data): return block if len(data) == len(chunk) else end\n"
                 "    def flush(self): return b''\n"
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "i = zipfile.ZipInfo('big.bin', date_time=(2022, 1, 2, 3, 4, 6))\n"
                 "i.compress_type = zipfile.ZIP_DEFLATED\n"
                 "with z.open(i, 'w', force_zip64=True) as f:\n"
                 "    f._compressor = RepeatedZeros()\n"
                 "    for n in range(256): f.write(chunk)\n"
                 "    f.write(tail)\n"
                 "z.writestr('after.txt', b'after')\n"
                 "z.close()\n");
  ASSERT_LT(fs::file_size(Archive()), uint64_t{64} << 20);
  ASSERT_EQ(Extract(), ExtractOutcome::Completed);
  const std::string big = Destination() + "/big.bin";
  ASSERT_EQ(fs::file_size(big), kSize);
  EXPECT_TRUE(HoldsOnlyZeros(big));
  EXPECT_EQ(ReadFile(Destination() + "/after.txt"), "after");
  EXPECT_EQ(state_.extractPercent.load(), 99);
  fs::remove(big);
}

}  // namespace
}  // namespace orrin::download
