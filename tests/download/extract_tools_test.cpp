// Archives made by the tools packages are really made with (Info-ZIP zip, also streamed with data
// descriptors; 7-Zip; bsdtar; Python's zipfile; a package zipped on Windows) unpack exactly as
// Info-ZIP unzip unpacks them: names, bytes, permission bits, links and modification times. And the
// links a package may hold: relative ones that stay inside, nothing that could lead outside.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "download/ExtractFixture.h"

namespace orrin::download {
namespace {

namespace fs = std::filesystem;
using test::DescribeTree;
using test::MakeWithPython;
using test::Quoted;
using test::ReadFile;
using test::RunShell;
using test::TempDir;
using test::WriteFile;

class ExtractToolsTest : public test::ExtractZipTest {
 protected:
  // A game's tree: nested folders, an empty one, an executable, a UTF-8 name, binary files larger
  // than the copy buffer (one mostly zeros), relative links beside and above, and fixed times.
  void MakeSourceTree() {
    const std::string tree = source_.File("tree");
    fs::create_directories(tree + "/bin");
    fs::create_directories(tree + "/lib");
    fs::create_directories(tree + "/data/maps/empty");
    std::string binary(200000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) % 251);
    WriteFile(tree + "/data/maps/level1.pak", binary);
    // Runs of zeros longer than the copy buffer, inside and at the end, are left as gaps.
    WriteFile(tree + "/data/maps/zeros.bin",
              std::string(100000, 'x') + std::string(300000, '\0') + "yy" + std::string(200000, '\0'));
    WriteFile(tree + "/bin/brumvel", "#!/bin/sh\nexit 0\n");
    chmod((tree + "/bin/brumvel").c_str(), 0755);
    WriteFile(tree + "/lib/libfoo.so.1.2", "library");
    WriteFile(tree + "/\xE8\xAF\xB4\xE6\x98\x8E.txt", "readme");
    WriteFile(tree + "/empty.txt", "");
    RunShell("cd " + Quoted(tree) +
             " && ln -s libfoo.so.1.2 lib/libfoo.so.1 && ln -s ../data/maps bin/maps"
             " && find . -exec touch -h -d '2021-03-04 05:06:08' {} + && touch -d '2020-01-02 03:04:06' data/maps"
             " data/maps/empty");
  }

  // The tree unzip makes of the archive.
  std::map<std::string, std::string> AsUnzipUnpacksIt(bool folderTimes = true) {
    TempDir reference;
    // unzip exits with 1 after warnings (such as names with '\' as separators).
    RunShell("unzip -qo " + Quoted(Archive()) + " -d " + Quoted(reference.File("out")) + " || test $? -eq 1");
    return DescribeTree(reference.File("out"), folderTimes);
  }

  TempDir source_;
};

TEST_F(ExtractToolsTest, ArchivesOfRealToolsUnpackAsUnzipUnpacksThem) {
  MakeSourceTree();
  const std::string tree = Quoted(source_.File("tree"));
  const std::string archive = Quoted(Archive());
  // Python's zipfile keeps the Unix bits and times of the files it adds (links become files).
  const std::string python =
      "cd " + tree +
      " && /usr/bin/python3 -c \"import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.%s)\n"
      "[z.write(os.path.join(r, n)) for r, ds, fs in sorted(os.walk('.')) for n in sorted(ds + fs)]\n"
      "z.close()\" " +
      archive;
  struct Maker {
    const char* name;
    std::string command;
  };
  const Maker makers[] = {
      {"Info-ZIP zip", "cd " + tree + " && zip -qry " + archive + " ."},
      // Links cannot be stored when writing to a pipe: zip follows them.
      {"Info-ZIP zip streamed to a pipe", "cd " + tree + " && zip -qr - . | cat > " + archive},
      {"Info-ZIP zip with data descriptors", "cd " + tree + " && zip -qr -fd " + archive + " ."},
      {"7-Zip", "cd " + tree + " && 7z a -tzip -snl " + archive + " . > /dev/null"},
      {"bsdtar", "cd " + tree + " && bsdtar --format zip -cf " + archive + " ."},
      {"Python zipfile stored",
       [&] {
         char c[1024];
         std::snprintf(c, sizeof c, python.c_str(), "ZIP_STORED");
         return std::string(c);
       }()},
      {"Python zipfile deflated",
       [&] {
         char c[1024];
         std::snprintf(c, sizeof c, python.c_str(), "ZIP_DEFLATED");
         return std::string(c);
       }()},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    ResetDestination();
    fs::remove(Archive());
    RunShell(maker.command);
    ASSERT_EQ(Extract(), ExtractOutcome::Completed);
    const auto expected = AsUnzipUnpacksIt();
    EXPECT_EQ(DescribeTree(Destination()), expected);
    EXPECT_GE(expected.size(), 10u) << "the reference tree is incomplete";
    EXPECT_TRUE(OutsideDestination().empty());
  }
}

// A package zipped on Windows carries no Unix bits: files get 0644 and folders 0755 (0444 and 0555
// when marked read-only), as unzip gives them; times are the DOS times of the entries.
TEST_F(ExtractToolsTest, APackageZippedOnWindowsGetsUsualBits) {
  MakeWithPython(Archive(),
                 "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                 "def add(name, attributes, data=b''):\n"
                 "    i = zipfile.ZipInfo(name, date_time=(2019, 7, 8, 9, 10, 12))\n"
                 "    i.create_system = 0; i.external_attr = attributes\n"
                 "    z.writestr(i, data)\n"
                 "add('Game/', 0x10)\nadd('Game/brumvel.exe', 0x20, b'MZ' * 1000)\n"
                 "add('Game\\\\data\\\\a.pak', 0x20, b'pak')\nadd('Game/readonly.txt', 0x21, b'ro')\n"
                 "add('Locked/', 0x11)\nz.close()\n");
  ASSERT_EQ(Extract(), ExtractOutcome::Completed);
  const auto expected = AsUnzipUnpacksIt();
  EXPECT_EQ(DescribeTree(Destination()), expected);
  EXPECT_EQ(expected.at("Game/brumvel.exe").substr(0, 10), "file 0644 ");
  EXPECT_EQ(expected.at("Game/data/a.pak").substr(0, 10), "file 0644 ");
  EXPECT_EQ(expected.at("Game").substr(0, 12), "folder 0755 ");
  EXPECT_EQ(expected.at("Locked").substr(0, 12), "folder 0555 ");
}

// Relative links that stay inside are made as links, as unzip makes them; a link that could lead
// outside, or an entry written through a link of the package, refuses the package without anything
// written outside the destination.
TEST_F(ExtractToolsTest, LinksStayInsideOrThePackageIsRefused) {
  struct Case {
    const char* name;
    const char* entries;  // Python calls of link(name, target) and put(name, data)
    bool refused;
  };
  const Case cases[] = {
      {"beside", "put('lib/libfoo.so.1.2', b'x'); link('lib/libfoo.so.1', 'libfoo.so.1.2')", false},
      {"up and down", "put('data/a', b'x'); link('bin/deep/a', '../../data/a')", false},
      {"dangling inside", "link('later', 'not/there/yet')", false},
      {"to the destination itself", "link('sub/top', '..')", false},
      {"up too far", "link('bin/out', '../../outside')", true},
      {"absolute", "link('passwd', '/etc/passwd')", true},
      {"up after a name", "link('sub/x', 'y/../z')", true},
      {"through a link to the top", "link('x/y', '..'); link('z', 'x/y/../..')", true},
      {"backslashes up", "link('bin/out', '..\\\\..\\\\outside')", true},
      {"empty target", "link('empty', '')", true},
      {"written through a link", "link('data', 'real'); put('data/file.txt', b'x')", true},
      {"written through a link up", "link('sub/up', '..'); put('sub/up/escaped.txt', b'x')", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDestination();
    MakeWithPython(Archive(), std::string("z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                          "def link(name, target):\n"
                                          "    i = zipfile.ZipInfo(name); i.create_system = 3\n"
                                          "    i.external_attr = 0o120777 << 16; z.writestr(i, target)\n"
                                          "def put(name, data):\n"
                                          "    i = zipfile.ZipInfo(name); i.create_system = 3\n"
                                          "    i.external_attr = 0o100644 << 16; z.writestr(i, data)\n") +
                                  c.entries + "\nz.close()\n");
    const ExtractOutcome outcome = Extract();
    EXPECT_TRUE(OutsideDestination().empty()) << OutsideDestination().front();
    if (c.refused) {
      EXPECT_EQ(outcome, ExtractOutcome::PackageBroken);
      EXPECT_EQ(events_.Count("ExtractZip_Done"), 0);
      EXPECT_FALSE(fs::exists(Destination() + "/real/file.txt"));
      continue;
    }
    ASSERT_EQ(outcome, ExtractOutcome::Completed);
    EXPECT_EQ(DescribeTree(Destination(), false), AsUnzipUnpacksIt(false));
  }
}

}  // namespace
}  // namespace orrin::download
