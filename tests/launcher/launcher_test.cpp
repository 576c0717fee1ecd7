// The launcher program in a game folder of its own: one instance at a time, a running game blocks
// the start, the library's load and initialisation failures with their messages and exit codes,
// and the record it hands to the library.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "launcher/LauncherSettings.h"
#include "launcher/RunningGame.h"
#include "launcher/SingleInstance.h"
#include "support/TempDir.h"

namespace orrin::launcher {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct LaunchResult {
  int exitCode = -1;
  std::string errors;
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Folder());
    fs::copy_file(ORRIN_LAUNCHER_PROGRAM, Folder() + "/OrrinDownLoad");
    fs::permissions(Folder() + "/OrrinDownLoad", fs::perms::owner_all);
  }
  void TearDown() override {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  [[nodiscard]] std::string Folder() const { return work_.File("game"); }
  void UseLibrary(const std::string& variant) {
    fs::copy_file(std::string(ORRIN_FAKE_SDK_FOLDER) + "/fake-sdk-" + variant + "/libOrrinGameSDK64.so",
                  Folder() + "/libOrrinGameSDK64.so", fs::copy_options::overwrite_existing);
  }
  // Runs the launcher without a display, its lock in the test's runtime folder.
  LaunchResult Launch() {
    const std::string command = "cd '" + Folder() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='" +
                                runtime_.Path() + "' timeout 30 ./OrrinDownLoad 2> '" + work_.File("errors") + "'";
    const int status = std::system(command.c_str());
    return LaunchResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(work_.File("errors"))};
  }
  // Starts a copy of `sleep` at `path` (the stand-in for a running game).
  void StartGameAt(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    children_.push_back(child);
    // Until exec has happened the process still shows the test's own executable.
    for (int i = 0; i < 500 && !IsGameRunning(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  [[nodiscard]] bool Opened() const { return fs::exists(Folder() + "/opened.txt"); }

  TempDir work_;
  TempDir runtime_;
  std::vector<pid_t> children_;
};

// What the launcher does with each library, and what it shows.
TEST_F(LauncherTest, LoadAndInitialisationFailuresShowTheirMessageAndExitWithOne) {
  struct Case {
    const char* name;
    const char* variant;  // nullptr: no library at all
    int exitCode;
    const char* message;  // expected on standard error, or nullptr for nothing
    bool opened;
  };
  const Case cases[] = {
      {"no library", nullptr, 1, "加载SDK DLL失败", false},
      {"required entry point missing", "NO_VERSION", 1, "加载SDK DLL失败", false},
      {"SDK not initialised", "NOT_READY", 1, "SDK初始化失败", false},
      {"no downloader page", "NO_DOWNLOADER", 0, nullptr, false},
      {"complete library", "full", 0, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Folder() + "/libOrrinGameSDK64.so");
    fs::remove(Folder() + "/opened.txt");
    if (c.variant != nullptr) UseLibrary(c.variant);
    const LaunchResult run = Launch();
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.message != nullptr) {
      EXPECT_NE(run.errors.find(std::string("错误: ") + c.message), std::string::npos) << run.errors;
    } else {
      EXPECT_EQ(run.errors.find("错误"), std::string::npos) << run.errors;
    }
    EXPECT_EQ(Opened(), c.opened);
  }
}

// The record carries the folder's settings, the machine id and the paths beside the launcher; the
// page is opened synchronously without a host window.
TEST_F(LauncherTest, TheRecordCarriesTheFolderSettings) {
  UseLibrary("full");
  WriteFile(Folder() + "/GameConfig.ini", "[login]\ngameid = 42\nPackageName=com.orrin.brumvel\nUrlRoot=\"https://h.example\"\n");
  ASSERT_EQ(Launch().exitCode, 0);
  const std::string opened = ReadFile(Folder() + "/opened.txt");
  const std::string folder = fs::canonical(Folder()).string() + "/";
  for (const std::string& line : {std::string("host=(nil)"), std::string("async=0"), std::string("listener=1"),
                                  std::string("GameId=42"), std::string("PackageName=com.orrin.brumvel"),
                                  std::string("UrlRoot=https://h.example"), "uiResourcePath=" + folder + "GameSdk.ui",
                                  "configPath=" + folder + "Config.ini", "machineId=" + MachineId()}) {
    EXPECT_NE(opened.find(line + "\n"), std::string::npos) << line << " not in\n" << opened;
  }
  // Without the settings file the values are empty and the library is still called.
  fs::remove(Folder() + "/GameConfig.ini");
  ASSERT_EQ(Launch().exitCode, 0);
  EXPECT_NE(ReadFile(Folder() + "/opened.txt").find("GameId=\n"), std::string::npos);
}

// A second launcher while one runs ends at once with 0 and shows nothing.
TEST_F(LauncherTest, ASecondInstanceEndsAtOnce) {
  UseLibrary("full");
  const std::string lock = runtime_.Path() + "/" + kInstanceName + ".lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const LaunchResult run = Launch();
  ::close(fd);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.errors.empty()) << run.errors;
  EXPECT_FALSE(Opened());
  EXPECT_EQ(Launch().exitCode, 0);
  EXPECT_TRUE(Opened()) << "the lock outlived the first holder";
}

// The game running from the folder's "brumvel" folder blocks the start (its name in any letter
// case); the same program elsewhere does not.
TEST_F(LauncherTest, OnlyTheGameRunningFromThisFolderBlocksTheStart) {
  UseLibrary("full");
  StartGameAt(work_.File("elsewhere/brumvel/brumvel.exe"));
  EXPECT_EQ(Launch().exitCode, 0);
  EXPECT_TRUE(Opened()) << "a game elsewhere blocked the start";
  fs::remove(Folder() + "/opened.txt");
  StartGameAt(Folder() + "/brumvel/BRUMVEL.EXE");
  const LaunchResult run = Launch();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.errors.empty()) << run.errors;
  EXPECT_FALSE(Opened()) << "the running game did not block the start";
}

TEST(LauncherSettingsTest, MachineIdFallsBackToTheTickCount) {
  EXPECT_TRUE(std::regex_match(MachineId("/nonexistent/machine-id"), std::regex("FALLBACK-[0-9A-F]{8}")));
  TempDir dir;
  WriteFile(dir.File("id"), "0123456789abcdef0123456789abcdef\n");
  EXPECT_EQ(MachineId(dir.File("id")), "0123456789abcdef0123456789abcdef");
  WriteFile(dir.File("empty"), "\n");
  EXPECT_EQ(MachineId(dir.File("empty")).rfind("FALLBACK-", 0), 0u);
}

// A value longer than its field is cut at a whole character, the field always ends with 0.
TEST(LauncherSettingsTest, LongValuesAreCutToTheirField) {
  char16_t field[4] = {1, 1, 1, 1};
  CopyToField("abcdef", field, 4);
  EXPECT_EQ(std::u16string(field), u"abc");
  CopyToField("\xE9\x94\x99\xE8\xAF\xAF", field, 4);
  EXPECT_EQ(std::u16string(field), u"错误");
  CopyToField("ab\xF0\x9F\x98\x80", field, 4);  // the surrogate pair does not fit behind "ab"
  EXPECT_EQ(std::u16string(field), u"ab");
}

}  // namespace
}  // namespace orrin::launcher
