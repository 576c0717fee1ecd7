#include "launcher/LauncherMessages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace orrin::launcher {

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

void ShowDialog(const std::string& text, const std::string& caption) {
  std::string program = "zenity";
  std::string kind = "--error";
  std::string title = "--title=" + caption;
  std::string body = "--text=" + text;
  std::string plain = "--no-markup";
  std::vector<char*> argv{program.data(), kind.data(), title.data(), body.data(), plain.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return;
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

void ShowErrorMessage(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (HasDisplay()) {
    ShowDialog(text, caption);
  }
}

}  // namespace orrin::launcher
