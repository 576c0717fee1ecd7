#pragma once
// The kit's optional parts that live in modules of their own (shared objects loaded on demand, so
// that a process that never needs them never maps them): they are found in the folder of the file
// that holds the kit's code. For a game that is the library's own folder, so the library only ever
// loads the modules installed beside it. A program linked with the kit's archives (tests,
// benchmarks) names the folder its build put the modules in with SetModuleFolder before the first
// load.
//
// A module stays loaded until the process ends: code and objects it made may be in use anywhere.
// Threading: any thread; one mutex guards the folder.

#include <string>

namespace orrin::kit {

// Where modules are looked for from now on (a trailing '/' is added when missing).
void SetModuleFolder(std::string folder);
// The folder modules are loaded from, with a trailing '/'.
[[nodiscard]] std::string ModuleFolder();

// Loads `file` from ModuleFolder() and finds its symbol `entry`. Null, with an ERROR log line
// naming the file and the loader's reason, when either fails, and when the folder is not an
// absolute path (nothing is then looked for on the system's library path).
[[nodiscard]] void* OpenModuleEntry(const char* file, const char* entry);

}  // namespace orrin::kit
