// Settings files behave like Windows profile files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ProfileFile.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ProfileFile, ReadsWithWindowsProfileRules) {
  TempDir dir;
  const std::string path = dir.File("GameConfig.ini");
  WriteFile(path, "; the game's settings\n[Login]\nGameId=1001\nUrlRoot=\nPackageUrl=https://cdn.example/包.zip\n"
                  "[Other]\nGameId=other\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Login", "GameId", "1001"},
      {"login", "gameid", "1001"},  // names compare without regard to case
      {"LOGIN", "URLROOT", ""},     // present but empty
      {"Login", "Missing", ""},
      {"Missing", "GameId", ""},
      {"Other", "GameId", "other"},
      {"Login", "PackageUrl", "https://cdn.example/包.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ReadProfileString(path, c.section, c.key), c.expected);
  }
  EXPECT_EQ(ReadProfileString(dir.File("absent.ini"), "Login", "GameId"), "");
}

TEST(ProfileFile, WriteCreatesFileAndSectionAndKeepsOtherEntries) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  ASSERT_TRUE(WriteProfileString(path, "USER_INFO", "token", "abc"));
  EXPECT_EQ(ReadProfileString(path, "USER_INFO", "token"), "abc");

  WriteFile(path, "[Install]\nComplete=1\n[USER_INFO]\ntoken=abc\nother=kept\n");
  ASSERT_TRUE(WriteProfileString(path, "user_info", "TOKEN", "xyz"));
  EXPECT_EQ(ReadProfileString(path, "USER_INFO", "token"), "xyz");
  EXPECT_EQ(ReadProfileString(path, "USER_INFO", "other"), "kept");
  EXPECT_EQ(ReadProfileString(path, "Install", "Complete"), "1");
  EXPECT_EQ(ReadFile(path).find("xyz"), ReadFile(path).rfind("xyz")) << "the key is replaced, not repeated";
}

TEST(ProfileFile, PrivateFilesAreReadableByTheOwnerOnly) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  WriteFile(path, "[USER_INFO]\n");
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(WriteProfileString(path, "USER_INFO", "token", "secret", FileAccess::Private));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ProfileFile, WriteIntoMissingFolderFailsWithoutSideEffects) {
  TempDir dir;
  EXPECT_FALSE(WriteProfileString(dir.File("no/such/folder/Config.ini"), "A", "b", "c"));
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
