// Entry names of the game package as paths below the destination: what each name becomes, and the
// names that must give no path at all (they would leave the destination, or reach it cut short);
// the downloader's own files; link targets; the decoding of names that are not UTF-8.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "download/EntryNameText.h"
#include "download/ZipEntryPath.h"

namespace orrin::download {
namespace {

TEST(ZipEntryPathTest, NamesBecomePathsBelowTheDestination) {
  struct Case {
    std::string name;
    std::optional<std::string> relative;  // nothing when refused
    bool directory;
  };
  const Case cases[] = {
      {"brumvel.exe", "brumvel.exe", false},
      {"Game/data/level1.pak", "Game/data/level1.pak", false},
      {"Game/", "Game", true},
      {"bin\\launcher.sh", "bin/launcher.sh", false},
      {"./a//b/./c", "a/b/c", false},
      {"./", "", true},
      {"a..b/..c", "a..b/..c", false},
      {"data/C:x", "data/C:x", false},
      {"", std::nullopt, false},
      {".", std::nullopt, false},
      {"../evil", std::nullopt, false},
      {"a/../../b", std::nullopt, false},
      {"dir/..", std::nullopt, false},
      {"..\\..\\x", std::nullopt, false},
      {"/etc/passwd", std::nullopt, false},
      {"\\etc\\passwd", std::nullopt, false},
      {"C:\\Windows\\x.dll", std::nullopt, false},
      {"C:evil", std::nullopt, false},
      // A NUL cuts the name the file system sees: each of these would have opened "..", "" or "a".
      {std::string("\0\0\0\x07..\x0e", 7), std::nullopt, false},
      {std::string("..\0/x", 5), std::nullopt, false},
      {std::string("a\0", 2), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const std::optional<EntryPath> path = SafeEntryPath(c.name);
    ASSERT_EQ(path.has_value(), c.relative.has_value());
    if (path) {
      EXPECT_EQ(path->relative, *c.relative);
      EXPECT_EQ(path->directory, c.directory);
    }
  }
}

TEST(ZipEntryPathTest, TheDownloadersOwnFilesAreKnownAtTheTopOnly) {
  struct Case {
    const char* relative;
    bool own;
  };
  const Case cases[] = {
      {"DownLoad.ini", true},       {"DOWNLOAD.INI", true},       {"gameconfig.ini", true},
      {"Config.ini", true},         {"game_package.zip", true},   {"libOrrinGameSDK64.so", true},
      {"OrrinGameSDK64.dll", true}, {"OrrinDownLoad", true},      {"OrrinDownLoad.exe", true},
      {"GameSdk.ui", true},         {"data/DownLoad.ini", false}, {"DownLoad.ini.old", false},
      {"brumvel.exe", false},       {"OrrinDownLoa", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(IsDownloaderFile(EntryPath{c.relative, false}), c.own);
  }
}

TEST(ZipEntryPathTest, LinkTargetsStayInsideOrAreRefused) {
  struct Case {
    const char* link;
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {"lib/libfoo.so.1", "libfoo.so.1.2", true},
      {"bin/deep/a", "../../data/a", true},
      {"sub/top", "..", true},
      {"a", "./b/./c", true},
      {"a", "b//c", true},
      {"a", "../b", false},  // above the destination
      {"bin/a", "../../b", false},
      {"a", "/etc/passwd", false},
      {"a", "\\server\\share", false},
      {"a", "C:\\x", false},
      {"sub/a", "b/../c", false},  // ".." after a name that may itself be a link
      {"x/y/z", "../w/..", false},
      {"sub/a", "..\\..\\b", false},  // '\' counts as a separator
      {"a", "", false},
      {"a", ".", false},
      {"", "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
    EXPECT_EQ(LinkStaysInside(EntryPath{c.link, false}, c.target), c.inside);
  }
}

TEST(ZipEntryPathTest, NamesAreDecodedFromUtf8OrCodePage936) {
  struct Case {
    std::string raw;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xE4\xB8\xAD.txt", "\xE4\xB8\xAD.txt"},                  // UTF-8 stays
      {"\xD6\xD0\xCE\xC4.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"},  // GBK
      {std::string(20, '\x80'),
       [] {
         std::string e;
         for (int i = 0; i < 20; ++i) e += "\xE2\x82\xAC";
         return e;
       }()},
      {"\xFF\xFE", std::nullopt},
      {"\xD6", std::nullopt},                        // a GBK character cut in half
      {"\xED\xA0\x80", "\xE9\xA0\x8E\xE2\x82\xAC"},  // a UTF-16 surrogate is no UTF-8
      {"\xC0\xAF", "\xE8\x9C\xA1"},                  // nor is an overlong form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw));
    EXPECT_EQ(EntryNameToUtf8(c.raw), c.utf8);
  }
}

}  // namespace
}  // namespace orrin::download
