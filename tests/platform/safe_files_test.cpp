// Files written in folders other users can write to: a planted link is never written through and
// a file or folder of another user is never taken over.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/SafeFiles.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A chown to this user succeeds only when the test runs as root, so the cases that need a file or
// folder of another user run only when geteuid() is 0.
constexpr uid_t kOtherUser = 65534;  // nobody

// Uses lstat, so a symbolic link reports its own mode rather than its target's. A failed lstat is
// recorded as a test failure and the zeroed mode is returned.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

TEST(SafeFiles, ReplaceTakesThePlaceOfALinkAndLeavesItsTargetAlone) {
  TempDir dir;
  const std::string victim = dir.File("victim.txt");
  WriteFile(victim, "the victim's own text");
  ::chmod(victim.c_str(), 0644);
  const std::string target = dir.File("GameConfig.ini");
  std::filesystem::create_symlink(victim, target);
  std::filesystem::create_symlink(victim, target + ".tmp");  // a guessed temporary name

  // Afterwards the target must be a regular file with the private mode, while the victim keeps its
  // text and its 0644 mode. So the link was replaced, not written through.
  ASSERT_TRUE(ReplaceFileContents(target, "[Login]\nGameId=1\n", kPrivateFileMode));

  EXPECT_EQ(ReadFile(victim), "the victim's own text");
  EXPECT_EQ(ModeOf(victim) & 0777, 0644u);
  EXPECT_TRUE(S_ISREG(ModeOf(target)));
  EXPECT_EQ(ModeOf(target) & 0777, kPrivateFileMode);
  EXPECT_EQ(ReadFile(target), "[Login]\nGameId=1\n");
  // The planted temporary name is still a link, so the writer neither wrote through that guessed
  // name nor removed it.
  EXPECT_TRUE(std::filesystem::is_symlink(target + ".tmp"));
  // Nothing but the target, the victim and the planted name is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(SafeFiles, ReplaceFailsWithoutTouchingTheTargetWhenTheFolderIsNotWritable) {
  TempDir dir;
  const std::string target = dir.File("missing-folder/Config.ini");
  EXPECT_FALSE(ReplaceFileContents(target, "x"));
  // The parent folder does not exist, so the call must fail and leave errno at ENOENT.
  EXPECT_EQ(errno, ENOENT);
}

TEST(SafeFiles, AppendRefusesLinksOtherUsersFilesAndNonFiles) {
  TempDir dir;
  const std::string victim = dir.File("victim.log");
  WriteFile(victim, "before\n");
  std::filesystem::create_symlink(victim, dir.File("linked.log"));
  WriteFile(dir.File("theirs.log"), "theirs\n");
  // The expected result depends on privilege: as root the chown returns 0, otherwise -1, and the
  // EPERM case below is skipped.
  ASSERT_EQ(::chown(dir.File("theirs.log").c_str(), kOtherUser, kOtherUser), geteuid() == 0 ? 0 : -1);
  ASSERT_EQ(::mkfifo(dir.File("fifo.log").c_str(), 0600), 0);

  struct Case {
    const char* name;
    int expectedErrno;
  };
  // A link must fail with ELOOP and a FIFO with EINVAL. The check after the loop shows that
  // neither refused call touched the victim's text.
  const Case refused[] = {{"linked.log", ELOOP}, {"fifo.log", EINVAL}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenOwnFileForAppend(dir.File(c.name)), -1);
    EXPECT_EQ(errno, c.expectedErrno);
  }
  if (geteuid() == 0) {
    EXPECT_EQ(OpenOwnFileForAppend(dir.File("theirs.log")), -1);
    EXPECT_EQ(errno, EPERM);
  }
  EXPECT_EQ(ReadFile(victim), "before\n");

  // A regular file owned by the caller opens for appending, so the write lands after the existing
  // "before" line.
  const int fd = OpenOwnFileForAppend(victim);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "after\n", 6), 6);
  ::close(fd);
  EXPECT_EQ(ReadFile(victim), "before\nafter\n");
  // AppendStart::Truncate empties the file when it opens instead of appending to it.
  const int emptied = OpenOwnFileForAppend(victim, kSharedFileMode, AppendStart::Truncate);
  ASSERT_GE(emptied, 0);
  ::close(emptied);
  EXPECT_EQ(ReadFile(victim), "");
}

TEST(SafeFiles, EnsureOwnFolderNarrowsOnlyItsOwnRealFolder) {
  TempDir dir;
  const std::string own = dir.File("data/OrrinGameSDK");
  // The mode is compared under 07777, so a set-id or sticky bit would also fail the check.
  ASSERT_TRUE(EnsureOwnFolder(own, 0700));
  EXPECT_EQ(ModeOf(own) & 07777, 0700u);

  const std::string victim = dir.File("victim");
  std::filesystem::create_directory(victim);
  ::chmod(victim.c_str(), 0755);
  const std::string planted = dir.File("planted");
  std::filesystem::create_directory_symlink(victim, planted);
  // A symbolic link to a folder is refused, and the folder it points to keeps its 0755 mode.
  EXPECT_FALSE(EnsureOwnFolder(planted, 0700));
  EXPECT_EQ(ModeOf(victim) & 07777, 0755u);

  if (geteuid() == 0) {
    const std::string theirs = dir.File("theirs");
    std::filesystem::create_directory(theirs);
    ::chmod(theirs.c_str(), 0777);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    // A folder owned by another user is refused with EPERM even though it is world-writable, and
    // its 0777 mode is left as it was.
    EXPECT_FALSE(EnsureOwnFolder(theirs, 0700));
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(ModeOf(theirs) & 07777, 0777u);
  }
}

}  // namespace
}  // namespace orrin::platform
