// A program run to its end: its arguments arrive one each, whatever they hold, the extra variables
// join the environment, its exit status comes back, and a program that cannot start is an errno.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/Shell.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

TEST(RunProgramAndWait, HandsOverArgumentsAndVariablesAndReturnsTheExitStatus) {
  test::TempDir dir;
  const std::string out = dir.File("out");
  int status = -1;
  // The script exits with the number of arguments it got after "sh" and writes them and the variable.
  ASSERT_EQ(RunProgramAndWait(
                "/bin/sh",
                {"-c", "printf '%s|' \"$@\" \"$ORRIN_RUN_TEST\" > \"$0\"; exit $#", out, "two words", "$HOME;*", ""},
                {"ORRIN_RUN_TEST=set here"}, status),
            0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::ReadFile(out), "two words|$HOME;*||set here|");
}

TEST(RunProgramAndWait, AProgramThatCannotStartIsAnErrnoAndLeavesTheStatus) {
  test::TempDir dir;
  int status = 42;
  EXPECT_EQ(RunProgramAndWait(dir.File("missing"), {}, {}, status), ENOENT);
  EXPECT_EQ(RunProgramAndWait("sh", {}, {}, status), ENOENT);  // PATH is not searched
  EXPECT_EQ(status, 42);
}

}  // namespace
}  // namespace orrin::platform
