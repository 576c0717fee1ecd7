// Settings files behave like Windows profile files: read with the profile functions' rules, and
// written by changing the one line that holds the entry.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ProfileFile.h"
#include "support/SettingsFileCases.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ProfileFile, ReadsEverySettingsFileAsTheProfileFunctionsDo) {
  for (const test::SettingsFileCase& c : test::kSettingsFileCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("GameConfig.ini");
    if (c.content != nullptr) WriteFile(path, c.content);
    EXPECT_EQ(ReadProfileString(path, "Login", "GameId"), c.gameId);
    EXPECT_EQ(ReadProfileString(path, "Login", "UrlRoot"), c.urlRoot);
  }
}

TEST(ProfileFile, ReadsUtf8ValuesAndOtherSections) {
  TempDir dir;
  const std::string path = dir.File("GameConfig.ini");
  WriteFile(path, "[Login]\nPackageUrl=https://cdn.example/包.zip\n[Other]\nGameId=other\n");
  EXPECT_EQ(ReadProfileString(path, "Login", "PackageUrl"), "https://cdn.example/包.zip");
  EXPECT_EQ(ReadProfileString(path, "other", "GAMEID"), "other");
  EXPECT_EQ(ReadProfileString(path, "Login", "GameId"), "");
}

// A write changes the entry's line, or adds one line at the end of its section, or adds the section
// at the end; every other byte stays, so studio tools that edit these files by line still match.
TEST(ProfileFile, WriteChangesOnlyTheLineItWrites) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    const char* after;
  };
  const Case cases[] = {
      {"the value of an existing entry",
       "; studio settings\n[Login]\nGameId=42\nFileTotalSize=10\nPackageUrl=https://cdn.example/p.zip\n",
       "; studio settings\n[Login]\nGameId=42\nFileTotalSize=2048\nPackageUrl=https://cdn.example/p.zip\n"},
      {"spaces around '=' and the key's spelling stay", "[login]\n  filetotalsize =  10 \n# end\n",
       "[login]\n  filetotalsize =  2048\n# end\n"},
      {"a quoted value is replaced whole", "[Login]\nFileTotalSize=\"10\"\n", "[Login]\nFileTotalSize=2048\n"},
      {"an empty value", "[Login]\nFileTotalSize=\nGameId=42\n", "[Login]\nFileTotalSize=2048\nGameId=42\n"},
      {"a new key after the section's last line", "[Login]\nGameId=42\nPackageUrl=x\n\n; next\n[Other]\nA=1\n",
       "[Login]\nGameId=42\nPackageUrl=x\nFileTotalSize=2048\n\n; next\n[Other]\nA=1\n"},
      {"a new key in an empty section", "[Login]\n\n[Other]\n", "[Login]\nFileTotalSize=2048\n\n[Other]\n"},
      {"CRLF and a byte-order mark stay", "\xEF\xBB\xBF[Login]\r\nGameId=42\r\n\r\n[Other]\r\nA=1\r\n",
       "\xEF\xBB\xBF[Login]\r\nGameId=42\r\nFileTotalSize=2048\r\n\r\n[Other]\r\nA=1\r\n"},
      {"CRLF in a replaced line stays", "[Login]\r\nFileTotalSize=10\r\nGameId=42\r\n",
       "[Login]\r\nFileTotalSize=2048\r\nGameId=42\r\n"},
      {"the first of two entries", "[Login]\nFileTotalSize=1\nFileTotalSize=2\n",
       "[Login]\nFileTotalSize=2048\nFileTotalSize=2\n"},
      {"the first of two sections", "[Login]\nA=1\n[Login]\nFileTotalSize=2\n",
       "[Login]\nA=1\nFileTotalSize=2048\n[Login]\nFileTotalSize=2\n"},
      {"a missing section is added at the end", "[Other]\nA=1\n", "[Other]\nA=1\n[Login]\nFileTotalSize=2048\n"},
      {"after a last line without a line end", "[Other]\r\nA=1", "[Other]\r\nA=1\r\n[Login]\r\nFileTotalSize=2048\r\n"},
      {"into the last section without a line end", "[Login]\nA=1", "[Login]\nA=1\nFileTotalSize=2048"},
      {"a commented-out entry is not the entry", "[Login]\n;FileTotalSize=1\n",
       "[Login]\nFileTotalSize=2048\n;FileTotalSize=1\n"},
      {"an empty file", "", "[Login]\nFileTotalSize=2048\n"},
      {"a file with a byte-order mark only", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Login]\nFileTotalSize=2048\n"},
      {"no file", nullptr, "[Login]\nFileTotalSize=2048\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("GameConfig.ini");
    if (c.before != nullptr) WriteFile(path, c.before);
    ASSERT_TRUE(WriteProfileString(path, "Login", "FileTotalSize", "2048"));
    EXPECT_EQ(ReadFile(path), c.after);
    EXPECT_EQ(ReadProfileString(path, "LOGIN", "filetotalsize"), "2048");
  }
}

TEST(ProfileFile, WriteRefusesWhatWouldBreakTheFilesLinesAndChangesNothing) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"a line break in the value", "USER_INFO", "token", "abc\n[Login]\nUrlRoot=https://evil.example"},
      {"a carriage return in the value", "USER_INFO", "token", "abc\rdef"},
      {"a line break in the key", "USER_INFO", "to\nken", "abc"},
      {"'=' in the key", "USER_INFO", "to=ken", "abc"},
      {"an empty key", "USER_INFO", "", "abc"},
      {"a key that reads as a comment", "USER_INFO", ";token", "abc"},
      {"']' in the section", "USER]INFO", "token", "abc"},
      {"a line break in the section", "USER\nINFO", "token", "abc"},
  };
  const std::string original = "[USER_INFO]\ntoken=old\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    WriteFile(path, original);
    errno = 0;
    EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ReadFile(path), original);
  }
}

TEST(ProfileFile, AFileThatCannotBeReadIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // fails to read even for root
  EXPECT_FALSE(WriteProfileString(path, "USER_INFO", "token", "abc"));
  EXPECT_TRUE(IsDirectory(path));
}

TEST(ProfileFile, WriteReplacesAPlantedLinkInsteadOfWritingThroughIt) {
  TempDir dir;
  const std::string victim = dir.File("victim.txt");
  const std::string path = dir.File("GameConfig.ini");
  WriteFile(victim, "[Login]\nGameId=42\n");
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  ASSERT_TRUE(WriteProfileString(path, "Login", "FileTotalSize", "7"));
  EXPECT_EQ(ReadFile(victim), "[Login]\nGameId=42\n");
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadFile(path), "[Login]\nGameId=42\nFileTotalSize=7\n");
}

TEST(ProfileFile, FilesGetTheModeOfTheirAccess) {
  struct Case {
    FileAccess access;
    mode_t mode;
  };
  for (const Case& c : {Case{FileAccess::Private, 0600}, Case{FileAccess::Shared, 0644}}) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    WriteFile(path, "[USER_INFO]\n");
    chmod(path.c_str(), c.mode == 0600 ? 0644 : 0600);
    ASSERT_TRUE(WriteProfileString(path, "USER_INFO", "token", "secret", c.access));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode);
  }
}

TEST(ProfileFile, WriteIntoMissingFolderFailsWithoutSideEffects) {
  TempDir dir;
  EXPECT_FALSE(WriteProfileString(dir.File("no/such/folder/Config.ini"), "A", "b", "c"));
  EXPECT_FALSE(PathExists(dir.File("no")));
}

TEST(ProfileFile, DeletingAMissingFileIsNotAnError) {
  TempDir dir;
  EXPECT_TRUE(DeleteFileIfExists(dir.File("absent.ini")));
  WriteFile(dir.File("x.ini"), "[A]\n");
  EXPECT_TRUE(DeleteFileIfExists(dir.File("x.ini")));
  EXPECT_FALSE(PathExists(dir.File("x.ini")));
}

}  // namespace
}  // namespace orrin::platform
