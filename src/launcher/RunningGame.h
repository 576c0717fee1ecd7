#pragma once
// Whether the game runs from a given path: every process in /proc whose executable file name is
// "brumvel.exe" in any letter case and whose executable path equals the game path, compared without
// regard to letter case. A process whose executable cannot be read is skipped; without /proc the
// game counts as not running.

#include <string>

namespace orrin::launcher {

[[nodiscard]] bool IsGameRunning(const std::string& gamePath, const std::string& procFolder = "/proc");

}  // namespace orrin::launcher
