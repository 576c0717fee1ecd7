// Unpacking archives made by Python's zipfile and Info-ZIP zip: where entries land, the progress
// figure, a stop on the way, and the archives that must end as a failure without writing anything
// outside the destination.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "download/ExtractFixture.h"

namespace orrin::download {
namespace {

namespace fs = std::filesystem;
using test::MakeWithPython;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

using ExtractZipTest = test::ExtractZipTest;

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
      {"nested names",
       "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
       "z.writestr('data/maps/a.bin', b'x' * 300)\nz.close()\n",
       {{"data/maps/a.bin", 300}, {"data/maps", -1}},
       99,
       true},
      {"folder entry",
       "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('data/', b'')\nz.close()\n",
       {{"data", -1}},
       99,
       true},
      {"one 1,000-byte file",
       "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('one.bin', b'1' * 1000)\nz.close()\n",
       {{"one.bin", 1000}},
       99,
       true},
      {"only empty files",
       "z = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('a', b'')\nz.writestr('b/c', b'')\nz.close()\n",
       {{"a", 0}, {"b/c", 0}},
       99,
       true},
      {"no entries", "zipfile.ZipFile(sys.argv[1], 'w').close()\n", {}, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDestination();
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
      {"Python zipfile", "cd '" + source.File("tree") +
                             "' && /usr/bin/python3 -c \"import sys, zipfile, os\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                             "[z.write(os.path.join(r, n)) for r, ds, fs in os.walk('.') for n in ds + fs]\n"
                             "z.close()\" '" +
                             Archive() + "'"},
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
                                  "z.writestr(" +
                                  c.entry + ", b'escaped')\nz.close()\n");
    EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
    EXPECT_TRUE(OutsideDestination().empty()) << OutsideDestination().front();
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
  }
  // A link entry pointing outside, then a file written "through" it.
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "link = zipfile.ZipInfo('out')\nlink.create_system = 3\n"
                 "link.external_attr = 0o120777 << 16\nz.writestr(link, '..')\n"
                 "z.writestr('out/escaped.txt', b'escaped')\nz.close()\n");
  EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
  EXPECT_FALSE(fs::is_symlink(Destination() + "/out"));
  EXPECT_TRUE(OutsideDestination().empty());
}

// The permission bits an entry carries are kept, but never setuid, setgid or sticky.
TEST_F(ExtractZipTest, PermissionBitsAreKeptWithoutSetuidOrSetgid) {
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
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
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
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
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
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

// The downloader's own files at the top of the destination are refused in any letter case and as
// any kind of entry; the package is refused before anything is written. Below the top they are
// ordinary names.
TEST_F(ExtractZipTest, TheDownloadersOwnFilesAreRefused) {
  struct Case {
    const char* entry;  // Python expression of the ZipInfo or name
    bool refused;
  };
  const Case cases[] = {
      {"'DownLoad.ini'", true},       {"'download.INI'", true},      {"'GameConfig.ini'", true},
      {"'Config.ini'", true},         {"'GAME_PACKAGE.ZIP'", true},  {"'libOrrinGameSDK64.so'", true},
      {"'OrrinGameSDK64.dll'", true}, {"'OrrinDownLoad'", true},     {"'orrindownload.exe'", true},
      {"'./GameSdk.ui'", true},       {"'OrrinDownLoad/'", true},    {"'Config.ini' + chr(92)", true},
      {"'data/DownLoad.ini'", false}, {"'DownLoad.ini.bak'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ResetDestination();
    MakeWithPython(Archive(), std::string("z = zipfile.ZipFile(sys.argv[1], 'w')\n") +
                                  "z.writestr('first.txt', b'ok')\n"
                                  "z.writestr(" +
                                  c.entry + ", b'replaced')\nz.close()\n");
    if (!c.refused) {
      EXPECT_EQ(Extract(), ExtractOutcome::Completed);
      continue;
    }
    EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
    EXPECT_TRUE(Logged("it would replace a file of the downloader"));
    EXPECT_TRUE(fs::is_empty(Destination())) << "a refused package wrote something";
    EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
  }
}

// A name far longer than 779 bytes (the old name buffer) is written whole, in folders as deep as it
// says.
TEST_F(ExtractZipTest, ALongNameIsWrittenWhole) {
  std::string name;
  for (int folder = 0; folder < 6; ++folder) {
    name += std::string(150, static_cast<char>('a' + folder)) + "/";
  }
  name += std::string(100, 'z') + ".txt";
  ASSERT_GT(name.size(), 779u);
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "z.writestr(RawName(b'" +
                     name + "'), b'whole')\nz.close()\n");
  ASSERT_EQ(Extract(), ExtractOutcome::Completed);
  const std::string& expected = name;
  EXPECT_EQ(ReadFile(Destination() + "/" + expected), "whole");
}

// An entry whose header declares more data than it holds is damaged, whether stored or deflated:
// the package is refused, nothing claims completion.
TEST_F(ExtractZipTest, AnEntryDeclaringMoreThanItHoldsIsDamage) {
  struct Case {
    const char* name;
    const char* method;
  };
  const Case cases[] = {{"deflated", "zipfile.ZIP_DEFLATED"}, {"stored", "zipfile.ZIP_STORED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDestination();
    // The unpacked size in the local header (offset 22) and the central directory (offset 24) says
    // 100 bytes more than there are.
    MakeWithPython(Archive(), std::string("import struct\n"
                                          "z = zipfile.ZipFile(sys.argv[1], 'w', ") +
                                  c.method +
                                  ")\n"
                                  "z.writestr('a.txt', b'A' * 5000)\nz.close()\n"
                                  "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                                  "struct.pack_into('<I', b, 22, 5100)\n"
                                  "struct.pack_into('<I', b, b.find(b'PK\\x01\\x02') + 24, 5100)\n"
                                  "open(sys.argv[1], 'wb').write(b)\n");
    EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
    EXPECT_TRUE(Logged("a.txt is damaged"));
    EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
  }
}

// Names without the UTF-8 flag that are not UTF-8 come from Chinese Windows (GBK); valid UTF-8 stays
// as it is with or without the flag; a name that is neither is refused, never cut or guessed.
TEST_F(ExtractZipTest, NamesAreUtf8OrGbk) {
  struct Case {
    const char* name;
    const char* stored;  // Python bytes of the stored name
    bool utf8Flag;
    const char* expected;  // the UTF-8 name on disk; nullptr when refused
  };
  const Case cases[] = {
      {"GBK without flag", "'\u6e38\u620f/\u4e2d\u6587.txt'.encode('gbk')", false,
       "\xE6\xB8\xB8\xE6\x88\x8F/\xE4\xB8\xAD\xE6\x96\x87.txt"},
      {"UTF-8 with flag", "'\u6e38\u620f.txt'.encode()", true, "\xE6\xB8\xB8\xE6\x88\x8F.txt"},
      {"UTF-8 without flag", "'\u00fcber.txt'.encode()", false,
       "\xC3\xBC"
       "ber.txt"},
      {"neither", "b'\\xff\\xfe.txt'", false, nullptr},
      {"flagged but not UTF-8", "'\u4e2d.txt'.encode('gbk')", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDestination();
    MakeWithPython(Archive(), std::string("z = zipfile.ZipFile(sys.argv[1], 'w')\n") + "z.writestr(RawName(" +
                                  c.stored + (c.utf8Flag ? ", True" : "") + "), b'content')\nz.close()\n");
    if (c.expected == nullptr) {
      EXPECT_EQ(Extract(), ExtractOutcome::PackageBroken);
      EXPECT_TRUE(fs::is_empty(Destination()));
      continue;
    }
    ASSERT_EQ(Extract(), ExtractOutcome::Completed);
    EXPECT_EQ(ReadFile(Destination() + "/" + c.expected), "content");
  }
}

}  // namespace
}  // namespace orrin::download
