/*
 * Checks that the host and library folders end in '/', that a ScopedHostFolder override holds only
 * while it lives, and how the folder and separator helpers treat Unix, Windows and bare paths.
 */
#include <gtest/gtest.h>

#include "platform/ProgramFolders.h"

namespace orrin::platform {
namespace {

TEST(ProgramFolders, FoldersEndWithASeparator) {
  EXPECT_EQ(HostFolder().back(), '/');
  EXPECT_EQ(LibraryFolder().back(), '/');
  {
    ScopedHostFolder override("/tmp/game");
    EXPECT_EQ(HostFolder(), "/tmp/game/");
  }
  EXPECT_NE(HostFolder(), "/tmp/game/");
}

TEST(ProgramFolders, PathArithmetic) {
  EXPECT_EQ(FolderOf("/a/b/c.so"), "/a/b/");
  EXPECT_EQ(FolderOf("C:\\Games\\x.dll"), "C:\\Games\\");
  EXPECT_EQ(FolderOf("plain"), "");
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(WithTrailingSeparator(""), "");
}

}  // namespace
}  // namespace orrin::platform
