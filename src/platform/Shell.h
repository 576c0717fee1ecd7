#pragma once
// The shell service: opens an address or a file with the desktop's default handler, as the "open"
// verb of the Windows shell does; the start of a program (the game) that must be seen to fail; and
// a program run to its end.
//
// The SDK calls the active shell (ActiveShell); the library uses LinuxShell, which runs
// "xdg-open <address>" as a child process with an argument vector (no command interpreter ever
// sees the address, so its characters cannot be read as shell syntax). Tests install their own
// IShell with ScopedShell to see what would have been opened.
//
// Threading: ActiveShell and ScopedShell may be used from any thread; the installed shell is an
// atomic pointer. An installed shell must outlive its installation.

#include <string>
#include <vector>

namespace orrin::platform {

class IShell {
 public:
  virtual ~IShell() = default;
  // Hands `address` to the default handler without waiting for it. False when the handler could
  // not be started.
  [[nodiscard]] virtual bool OpenUrl(const std::string& address) = 0;
};

// The installed shell, or the Linux one when none is installed.
[[nodiscard]] IShell& ActiveShell();

// Starts `program` directly (no command interpreter, no arguments) in `workingDirectory` without
// waiting for it; the child is reaped on a detached thread. Returns 0 once the program runs, else
// the errno that kept it from running: a missing file, one that is not executable or not a program
// the system can run, a working directory that cannot be entered. A failure inside the child before
// the program replaces it is reported here too, not lost in the child.
[[nodiscard]] int StartProgram(const std::string& program, const std::string& workingDirectory);

// Starts `program` (a path; PATH is not searched) directly with `arguments` after its name, each
// handed over as one argument, and this process's environment followed by `extraVariables`
// ("NAME=value"); then waits until it ends, on the calling thread. Returns 0 with the child's wait
// status in `waitStatus`, else the errno that kept the program from starting (`waitStatus` is left
// as it was).
[[nodiscard]] int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& extraVariables, int& waitStatus);

// Installs `shell` for the lifetime of this object and restores the previous one afterwards.
class ScopedShell {
 public:
  explicit ScopedShell(IShell& shell);
  ~ScopedShell();
  ScopedShell(const ScopedShell&) = delete;
  ScopedShell& operator=(const ScopedShell&) = delete;

 private:
  IShell* previous_;
};

}  // namespace orrin::platform
