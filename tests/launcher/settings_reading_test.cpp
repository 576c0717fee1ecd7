// The launcher and the library read "GameConfig.ini" alike: for every kind of file people and tools
// write, the launcher's values and the ones the library takes over the host's record are the same.

#include <gtest/gtest.h>

#include "launcher/LauncherSettings.h"
#include "sdk/GameConfig.h"
#include "support/SettingsFileCases.h"
#include "support/TempDir.h"

namespace orrin::launcher {
namespace {

TEST(LauncherSettingsTest, ReadsEverySettingsFileAsTheLibraryDoes) {
  for (const test::SettingsFileCase& c : test::kSettingsFileCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.File("GameConfig.ini");
    if (c.content != nullptr) test::WriteFile(path, c.content);

    EXPECT_EQ(ReadProfileValue(path, "Login", "GameId"), c.gameId);
    EXPECT_EQ(ReadProfileValue(path, "Login", "UrlRoot"), c.urlRoot);

    sdk::GameIdentity library;  // an empty record: the file's non-empty values show through
    sdk::ApplyGameConfigFile(path, library);
    EXPECT_EQ(library.gameId, c.gameId);
    EXPECT_EQ(library.urlRoot, c.urlRoot);
  }
}

}  // namespace
}  // namespace orrin::launcher
