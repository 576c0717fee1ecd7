// The launcher's error messages on a real display: a GTK error dialog titled "错误" that the
// launcher waits for, shown by the launcher's own program with nothing else installed. Skips
// without a display (run under xvfb-run, as the other display tests).

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace orrin::launcher {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// The standard output of `command`, trimmed.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) text += buffer.data();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The exit code of `child` once it ends within `seconds`, else -1 (and the child is killed).
int WaitForExit(pid_t child, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// Writes the screen to `path` as PNG for a person to look at.
void KeepScreen(const std::string& path) {
  if (!gdk_init_check(nullptr, nullptr)) return;
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (picture == nullptr) return;
  gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
}

TEST(LauncherMessageBoxTest, ALoadFailureShowsTheErrorDialogAndWaitsForIt) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    GTEST_SKIP() << "no display";
  }
  TempDir work;
  const std::string folder = work.File("game");
  fs::create_directories(folder);
  fs::create_directories(work.File("run"));
  fs::copy_file(ORRIN_LAUNCHER_PROGRAM, folder + "/OrrinDownLoad");
  const std::string errors = work.File("errors");
  const pid_t launcher = fork();
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    setenv("XDG_RUNTIME_DIR", work.File("run").c_str(), 1);
    if (freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
    const std::string program = folder + "/OrrinDownLoad";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string window;
  for (int i = 0; i < 1000 && window.empty(); ++i) {
    window = Output("xdotool search --onlyvisible --name '^错误$' 2>/dev/null | head -n 1");
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(window.empty()) << "no dialog titled 错误 appeared; stderr: " << ReadFile(errors);
  EXPECT_NE(ReadFile(errors).find("错误: 加载SDK DLL失败"), std::string::npos) << ReadFile(errors);
  int status = 0;
  EXPECT_EQ(waitpid(launcher, &status, WNOHANG), 0) << "the launcher did not wait for the dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it draw before the picture
  KeepScreen(std::string(ORRIN_LAUNCHER_PICTURE_FOLDER) + "/launcher-load-failed.png");

  // OK closes it (the dialog's default button has the focus), and the launcher ends with 1.
  (void)std::system(("xdotool windowfocus --sync " + window + " key Return 2>/dev/null").c_str());
  EXPECT_EQ(WaitForExit(launcher, 10), 1);
}

}  // namespace
}  // namespace orrin::launcher
