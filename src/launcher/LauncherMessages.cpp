#include "launcher/LauncherMessages.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Starts this program again to show the dialog, and waits for it.
void ShowDialog(const std::string& text, const std::string& caption) {
  std::string program = "/proc/self/exe";
  std::string textArgument = text;
  std::string captionArgument = caption;
  std::vector<char*> argv{program.data(), textArgument.data(), captionArgument.data(), nullptr};
  std::string marker = std::string(kMessageBoxVariable) + "=1";
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.push_back(*variable);
  }
  environment.push_back(marker.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  if (const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environment.data());
      error != 0) {
    std::fprintf(stderr, "OrrinDownLoad: the message box could not be shown (error %d)\n", error);
    return;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void ShowErrorMessage(const std::string& text, const std::string& caption, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (!detail.empty()) {
    std::fprintf(stderr, "OrrinDownLoad: %s\n", detail.c_str());
  }
  std::fflush(stderr);
  if (HasDisplay()) {
    ShowDialog(text, caption);
  }
}

}  // namespace orrin::launcher
