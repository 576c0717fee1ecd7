// OrrinDownLoad: the game's launcher for downloader mode. No command-line options.

#include "launcher/Launcher.h"

int main() { return orrin::launcher::RunLauncher(); }
