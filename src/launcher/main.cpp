// OrrinDownLoad: the game's launcher for downloader mode. No command-line options; started again
// by itself with kMessageBoxVariable set, it shows one error message box (LauncherMessages.h).

#include <cstdio>
#include <cstdlib>

#include "launcher/Launcher.h"
#include "launcher/LauncherMessages.h"

int main(int argc, char** argv) {
  if (std::getenv(orrin::launcher::kMessageBoxVariable) != nullptr && argc == 3) {
    return orrin::launcher::RunMessageBox(argv[1], argv[2]);
  }
  const int code = orrin::launcher::RunLauncher();
  // The library's download worker may still run (the login page was closed during the download);
  // the process ends here without running static destructors under its feet. The partial package
  // stays on disk and the next start resumes it.
  std::fflush(nullptr);
  std::_Exit(code);
}
