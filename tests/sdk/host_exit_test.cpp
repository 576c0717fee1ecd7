// A real game host process: it loads the library, initialises it against the account server and
// exits right away, while statistics reports may still be on their way. It must exit cleanly.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::test {
namespace {

class HostProcessTest : public AccountServerTest {};

TEST_F(HostProcessTest, HostExitsCleanlyRightAfterInitialisation) {
  TempDir game;
  std::filesystem::copy_file(ORRIN_SDK_LIBRARY, game.File("libOrrinGameSDK64.so"));
  std::filesystem::copy_file(ORRIN_EXAMPLE_HOST, game.File("host"));
  std::filesystem::permissions(game.File("host"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  WriteFile(game.File("GameConfig.ini"),
            "[Login]\nUrlRoot=" + Server().BaseUrl() + "\nCaFile=" + Server().CaFile() + "\n");
  const std::string command =
      "'" + game.File("host") + "' --ui '" + game.Path() + "' > '" + game.File("out.txt") + "' 2>&1";
  // Reports run on threads of their own and race the host's exit; repeat to give the race a chance.
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the host died: " << ReadFile(game.File("out.txt"));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(game.File("out.txt"));
  }
  EXPECT_NE(ReadFile(game.File("out.txt")).find("listener: OnInitResult(true)"), std::string::npos);
}

}  // namespace
}  // namespace orrin::test
