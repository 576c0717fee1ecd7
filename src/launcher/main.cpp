// OrrinDownLoad: the game's launcher for downloader mode. No command-line options.

#include <cstdio>
#include <cstdlib>

#include "launcher/Launcher.h"

int main() {
  const int code = orrin::launcher::RunLauncher();
  // The library's download worker may still run (the login page was closed during the download);
  // the process ends here without running static destructors under its feet. The partial package
  // stays on disk and the next start resumes it.
  std::fflush(nullptr);
  std::_Exit(code);
}
