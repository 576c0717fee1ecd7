#include "launcher/LauncherMessages.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Shell.h"

namespace orrin::launcher {

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Starts this program again to show the dialog, and waits for it.
void ShowDialog(const std::string& text, const std::string& caption) {
  // The dialog reports nothing back: how it ended does not matter once it is closed.
  int status = 0;
  if (const int error = platform::RunProgramAndWait("/proc/self/exe", {text, caption},
                                                    {std::string(kMessageBoxVariable) + "=1"}, status);
      error != 0) {
    std::fprintf(stderr, "OrrinDownLoad: the message box could not be shown (error %d)\n", error);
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
