// The launcher program in a game folder of its own: one instance at a time, a running game blocks
// the start, the library's load and initialisation failures with their messages and exit codes,
// and the record it hands to the library.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "launcher/LauncherMessages.h"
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
    folder_ = work_.File("game");
    fs::create_directory(Folder());
    fs::copy_file(ORRIN_LAUNCHER_PROGRAM, Folder() + "/OrrinDownLoad");
    fs::permissions(Folder() + "/OrrinDownLoad", fs::perms::owner_all);
  }
  void TearDown() override {
    // A negative entry names a process group (RunInBackground), a positive one a process.
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child < 0 ? -child : child, nullptr, 0);
    }
  }

  [[nodiscard]] std::string Folder() const { return folder_; }
  // Moves the game folder (with what is in it) to `path`, made with its parents.
  void MoveFolderTo(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::rename(folder_, path);
    folder_ = path;
  }
  void UseLibrary(const std::string& variant) {
    fs::copy_file(std::string(ORRIN_FAKE_SDK_FOLDER) + "/fake-sdk-" + variant + "/libOrrinGameSDK64.so",
                  Folder() + "/libOrrinGameSDK64.so", fs::copy_options::overwrite_existing);
  }
  // Runs the launcher without a display, with `environment` (by default its lock in the test's
  // runtime folder).
  LaunchResult Launch() { return Launch("XDG_RUNTIME_DIR='" + runtime_.Path() + "'"); }
  LaunchResult Launch(const std::string& environment) {
    const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u TMPDIR " +
                                environment + " timeout 30 '" + Folder() + "/OrrinDownLoad' 2> '" +
                                work_.File("errors") + "'";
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
  // Runs `command` through the shell in the background until the test ends.
  void RunInBackground(const std::string& command) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(child, child);
    children_.push_back(-child);  // the whole process group goes at the end
  }
  // Waits up to 10 s until someone holds an exclusive lock on `path`.
  static bool WaitUntilLocked(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd >= 0) {
        const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        if (held) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempDir work_;
  TempDir runtime_;
  std::string folder_;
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
  WriteFile(Folder() + "/GameConfig.ini",
            "[login]\ngameid = 42\nPackageName=com.orrin.brumvel\nUrlRoot=\"https://h.example\"\n");
  ASSERT_EQ(Launch().exitCode, 0);
  const std::string opened = ReadFile(Folder() + "/opened.txt");
  const std::string folder = fs::canonical(Folder()).string() + "/";
  for (const std::string& line :
       {std::string("host=(nil)"), std::string("async=0"), std::string("listener=1"), std::string("GameId=42"),
        std::string("PackageName=com.orrin.brumvel"), std::string("UrlRoot=https://h.example"),
        "uiResourcePath=" + folder + "GameSdk.ui", "configPath=" + folder + "Config.ini", "machineId=" + MachineId()}) {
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

// A folder whose path does not fit the record's path fields still starts: the record then names
// the files relative to the game folder, which the launcher makes its working folder. A folder
// whose path is not UTF-8 cannot be named in the record at all and is refused with a message.
TEST_F(LauncherTest, LongAndUndecodableFolderPaths) {
  UseLibrary("full");
  const std::string deep = work_.File(std::string(90, 'g') + "/" + std::string(60, 'h') + "/游戏");
  MoveFolderTo(deep);
  ASSERT_EQ(Launch().exitCode, 0);
  const std::string opened = ReadFile(Folder() + "/opened.txt");
  EXPECT_NE(opened.find("\nuiResourcePath=GameSdk.ui\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("\nconfigPath=Config.ini\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("\ncwd=" + fs::canonical(Folder()).string() + "\n"), std::string::npos) << opened;

  MoveFolderTo(work_.File("bad-\xB7\xFE-name"));  // GBK bytes, not UTF-8
  fs::remove(Folder() + "/opened.txt");
  const LaunchResult run = Launch();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find(std::string("错误: ") + kFolderNameText), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(Folder() + "/opened.txt")) << "the library was called with a misnamed folder";
}

// The lock is the user's own: without a runtime folder it lives in "OrrinDownLoad-<uid>" of the
// temporary folder. Another user's locks, held or stale, at the old shared name or in their own
// folder, and another user's runtime folder named in the environment do not stop the launcher; a
// lock folder another user made, or a link there, is an error with a message, never "already
// running". Needs root to act as the other user (setpriv).
TEST_F(LauncherTest, OtherUsersLocksNeverStandInTheWay) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "acting as another user needs root";
  }
  UseLibrary("full");
  // A temporary folder every user can write to, as /tmp is.
  ::chmod(work_.Path().c_str(), 0755);
  const std::string shared = work_.File("tmp");
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const std::string lockName = std::string(kInstanceName) + ".lock";
  const std::string other = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

  // The other user's own launcher holds its lock, and a stale lock of theirs sits at the shared
  // name that older launchers used; their runtime folder holds a lock too.
  RunInBackground(other + "sh -c 'mkdir -m 700 " + shared + "/OrrinDownLoad-65534 && exec flock " + shared +
                  "/OrrinDownLoad-65534/" + lockName + " sleep 30'");
  RunInBackground(other + "flock " + shared + "/" + lockName + " sleep 30");
  const std::string theirRuntime = work_.File("run-65534");
  fs::create_directory(theirRuntime);
  ASSERT_EQ(::chown(theirRuntime.c_str(), 65534, 65534), 0);
  RunInBackground(other + "flock " + theirRuntime + "/" + lockName + " sleep 30");
  for (const std::string& held : {shared + "/" + lockName, theirRuntime + "/" + lockName}) {
    ASSERT_TRUE(WaitUntilLocked(held)) << held;
  }

  struct Case {
    const char* name;
    std::string environment;
  };
  const Case starts[] = {
      {"no runtime folder", "TMPDIR='" + shared + "'"},
      {"another user's runtime folder", "TMPDIR='" + shared + "' XDG_RUNTIME_DIR='" + theirRuntime + "'"},
  };
  for (const Case& c : starts) {
    SCOPED_TRACE(c.name);
    fs::remove(Folder() + "/opened.txt");
    const LaunchResult run = Launch(c.environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Opened()) << run.errors;
  }
  const std::string ownFolder = shared + "/OrrinDownLoad-0";
  EXPECT_EQ(fs::status(ownFolder).permissions() & fs::perms::all, fs::perms::owner_all);

  // Our own second launcher in the fallback folder is still kept out.
  const int fd = ::open((ownFolder + "/" + lockName).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  fs::remove(Folder() + "/opened.txt");
  EXPECT_EQ(Launch(starts[0].environment).exitCode, 0);
  EXPECT_FALSE(Opened()) << "a second launcher of the same user started";
  ::close(fd);

  // A lock folder made by someone else, or a link in its place, is refused with a message.
  fs::remove_all(ownFolder);
  fs::create_directory(ownFolder);
  ASSERT_EQ(::chown(ownFolder.c_str(), 65534, 65534), 0);
  const LaunchResult squatted = Launch(starts[0].environment);
  EXPECT_EQ(squatted.exitCode, 1);
  EXPECT_NE(squatted.errors.find(std::string("错误: ") + kLockFailedText), std::string::npos) << squatted.errors;
  fs::remove_all(ownFolder);
  fs::create_directory_symlink(theirRuntime, ownFolder);
  const fs::perms before = fs::status(theirRuntime).permissions();
  EXPECT_EQ(Launch(starts[0].environment).exitCode, 1);
  EXPECT_EQ(fs::status(theirRuntime).permissions(), before) << "the link's target was narrowed";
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
