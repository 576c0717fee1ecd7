// Links planted by another local user where the SDK writes: at a settings file and at the old fixed
// temporary names beside it, at the machine-id cache, the QR picture, a desktop entry, the day's
// log, the token key file and the token key folder itself. Each case runs the real writer; the
// file the link points at (another user's, so the tests need root to make it) keeps its content,
// mode and owner, and the SDK either writes a file of its own at the name or leaves it with a log
// line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/TokenKeyPair.h"
#include "platform/DesktopEntries.h"
#include "platform/MachineIdCache.h"
#include "platform/ProfileFile.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"
#include "ui/pay/MakeQrPng.h"

namespace orrin {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr const char* kVictimText = "another user's own text\n";
constexpr mode_t kVictimMode = 0640;

// What the writer must do at the planted name.
enum class Outcome {
  OwnFile,  // a regular file of this user replaces the link
  Refused,  // the link stays, nothing is written, and an ERROR line says so
  Skipped,  // the link stays and nothing is written (the log cannot log its own refusal)
};

struct Folders {
  const TempDir& game;  // a game folder shared with other users
  std::string data;     // XDG_DATA_HOME
  std::string cache;    // XDG_CACHE_HOME
};

struct Case {
  const char* name;
  std::function<std::string(const Folders&)> plantedAt;  // where the link goes
  std::function<void(const Folders&)> write;             // the real writer
  std::function<std::string(const Folders&)> ownFile;    // the file that must be ours afterwards
  Outcome outcome;
  bool victimIsFolder = false;  // the link points at another user's folder rather than a file
};

struct stat LinkInfo(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::string TodaysLogName() {
  auto& logger = base::CSdkLogger::Instance();
  logger.SetLogDirectory(L"");
  return logger.Path();
}

class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "making a file of another user needs root";
    }
  }

  // A file (or folder) of another user, and a link to it at `at` made by that user.
  std::string PlantLink(const std::string& at, bool folder) {
    const std::string victim = victims_.File("victim-" + std::to_string(++victimCount_));
    if (folder) {
      EXPECT_TRUE(std::filesystem::create_directory(victim));
    } else {
      WriteFile(victim, kVictimText);
    }
    EXPECT_EQ(::chmod(victim.c_str(), kVictimMode), 0);
    EXPECT_EQ(::chown(victim.c_str(), kOtherUser, kOtherUser), 0);
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    std::filesystem::create_symlink(victim, at);
    EXPECT_EQ(::lchown(at.c_str(), kOtherUser, kOtherUser), 0);
    return victim;
  }

  static void ExpectUntouched(const std::string& victim, bool folder) {
    if (folder) {
      EXPECT_TRUE(std::filesystem::is_empty(victim));
    } else {
      EXPECT_EQ(ReadFile(victim), kVictimText);
    }
    const struct stat info = LinkInfo(victim);
    EXPECT_EQ(info.st_mode & 07777, kVictimMode);
    EXPECT_EQ(info.st_uid, kOtherUser);
  }

  TempDir victims_;
  int victimCount_ = 0;
};

TEST_F(PlantedLinks, NoWriterFollowsALinkAnotherUserPlanted) {
  const auto inGame = [](const char* name) {
    return [name](const Folders& folders) { return folders.game.File(name); };
  };
  const auto writeProfile = [](const char* file, platform::FileAccess access) {
    return [file, access](const Folders& folders) {
      EXPECT_TRUE(platform::WriteProfileString(folders.game.File(file), "Login", "GameId", "42", access));
    };
  };
  const auto writeMachineId = [](const Folders&) {
    EXPECT_TRUE(platform::MachineIdCache::ForCurrentUser().Write("machine-id"));
  };
  const auto machineIdFile = [](const Folders& folders) { return folders.cache + "/OrrinGameSDK/mid"; };
  const auto writeQr = [](const Folders& folders) {
    EXPECT_TRUE(ui::MakeQrPng("https://pay.example/order/1", folders.game.File("qr.png")));
  };
  const auto writeDesktopEntry = [](const Folders& folders) {
    const platform::DesktopEntry entry{"Game", "/opt/game/game.exe", "/opt/game", "/opt/game/game.exe"};
    EXPECT_EQ(platform::WriteDesktopEntry(folders.game.Path(), entry), folders.game.File("Game.desktop"));
  };
  const auto loadUserKeys = [](const Folders&) { EXPECT_EQ(net::LoadTokenKeys().privatePem, ""); };
  const auto keyFolder = [](const Folders& folders) { return folders.data + "/OrrinGameSDK"; };
  const auto keyFile = [](const Folders& folders) {
    return folders.data + "/OrrinGameSDK/" + net::kUserTokenKeyFileName;
  };
  const auto noFile = [](const Folders&) { return std::string(); };

  const Case cases[] = {
      {"settings file", inGame("GameConfig.ini"), writeProfile("GameConfig.ini", platform::FileAccess::Shared),
       inGame("GameConfig.ini"), Outcome::OwnFile},
      {"settings file's old temporary name", inGame("GameConfig.ini.tmp"),
       writeProfile("GameConfig.ini", platform::FileAccess::Shared), inGame("GameConfig.ini"), Outcome::OwnFile},
      {"private settings file's old temporary name", inGame("Config.ini.tmp"),
       writeProfile("Config.ini", platform::FileAccess::Private), inGame("Config.ini"), Outcome::OwnFile},
      {"private settings file", inGame("Config.ini"), writeProfile("Config.ini", platform::FileAccess::Private),
       inGame("Config.ini"), Outcome::OwnFile},
      {"machine-id cache", machineIdFile, writeMachineId, machineIdFile, Outcome::OwnFile},
      {"QR picture", inGame("qr.png"), writeQr, inGame("qr.png"), Outcome::OwnFile},
      {"desktop entry", inGame("Game.desktop"), writeDesktopEntry, inGame("Game.desktop"), Outcome::OwnFile},
      {"desktop entry's old temporary name", inGame("Game.desktop.part"), writeDesktopEntry, inGame("Game.desktop"),
       Outcome::OwnFile},
      {"the day's log", [](const Folders& folders) { return folders.game.File(TodaysLogName()); },
       [](const Folders& folders) {
         auto& logger = base::CSdkLogger::Instance();
         logger.SetLogDirectory(base::Utf8ToWide(folders.game.Path()));
         SDK_LOG_ERROR("Entry refused");
       },
       noFile, Outcome::Skipped},
      {"token key file", keyFile, loadUserKeys, noFile, Outcome::Refused},
      {"token key folder", keyFolder, loadUserKeys, noFile, Outcome::Refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir game;
    TempDir logs;
    const Folders folders{game, game.File("data"), game.File("cache")};
    ASSERT_TRUE(std::filesystem::create_directories(folders.data));
    ASSERT_TRUE(std::filesystem::create_directories(folders.cache));
    const test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", folders.data);
    const test::ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", folders.cache);
    const std::string planted = c.plantedAt(folders);
    if (c.outcome == Outcome::Refused && planted == keyFile(folders)) {
      // The folder is the user's own and private; only the file in it is planted.
      ASSERT_TRUE(std::filesystem::create_directories(keyFolder(folders)));
      ::chmod(keyFolder(folders).c_str(), 0700);
    }
    const std::string victim = PlantLink(planted, c.victimIsFolder);

    auto& logger = base::CSdkLogger::Instance();
    logger.SetLogDirectory(base::Utf8ToWide(logs.Path()));
    logger.SetEnabled(true);
    c.write(folders);
    logger.SetEnabled(false);

    ExpectUntouched(victim, c.victimIsFolder);
    std::error_code error;
    const auto victimFolder = std::filesystem::path(victim).parent_path();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victimFolder), {}), victimCount_)
        << "nothing new appeared where the link points";
    std::istringstream log(ReadFile(base::CSdkLogger::Instance().Path()));
    int errorLines = 0;
    for (std::string line; std::getline(log, line);) {
      errorLines += line.find("[ERROR]") != std::string::npos ? 1 : 0;
    }
    switch (c.outcome) {
      case Outcome::OwnFile: {
        const struct stat info = LinkInfo(c.ownFile(folders));
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_FALSE(ReadFile(c.ownFile(folders)).empty());
        EXPECT_EQ(errorLines, 0);
        break;
      }
      case Outcome::Refused:
        EXPECT_TRUE(std::filesystem::is_symlink(planted, error));
        EXPECT_EQ(errorLines, 1) << "one ERROR line says why the token cache is off";
        break;
      case Outcome::Skipped:
        EXPECT_TRUE(std::filesystem::is_symlink(planted, error));
        break;
    }
  }
}

// A token key folder that another user made at the name (XDG_DATA_HOME on a shared place) is
// neither narrowed nor used: its mode stays, no key goes into it, and the cache stays off.
TEST_F(PlantedLinks, TokenKeyFolderOfAnotherUserIsLeftAlone) {
  TempDir data;
  const test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.Path());
  const std::string folder = data.File("OrrinGameSDK");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);

  EXPECT_EQ(net::LoadTokenKeys().privatePem, "");

  EXPECT_EQ(LinkInfo(folder).st_mode & 07777, 0777u);
  EXPECT_EQ(LinkInfo(folder).st_uid, kOtherUser);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace orrin
