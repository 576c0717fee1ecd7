#include "platform/LinuxShell.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace orrin::platform {

namespace {

// Waits until `child` has ended and returns its wait status; a signal caught meanwhile does not cut
// the wait short, so the child is always reaped.
int WaitForExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reaps `child` on a thread of its own, so that the caller never waits for it and no zombie stays.
void ReapInBackground(pid_t child) {
  std::thread([child] { WaitForExit(child); }).detach();
}

// Owns a posix_spawn_file_actions_t for the length of one start.
class SpawnActions {
 public:
  SpawnActions() { ready_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ready_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  [[nodiscard]] bool Ready() const { return ready_; }
  [[nodiscard]] posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ready_ = false;
};

// What one child is started with. The argument vector and the environment are built from copies,
// so the child sees every text as one argument or one variable, whatever characters it holds.
struct ChildStart {
  std::string program{};                      // a path, or a name looked up on PATH with `searchPath`
  std::vector<std::string> arguments{};       // after the program's own name
  std::vector<std::string> extraVariables{};  // "NAME=value", after this process's environment
  std::string workingDirectory{};             // empty: this process's
  bool searchPath = false;
};

// Starts the child described by `start`; returns 0 with its id in `child`, else the errno that kept
// it from starting. glibc's posix_spawn waits until the child has replaced itself with the program
// and returns the errno of a failed chdir or exec, so a program that cannot run is known here.
int SpawnChild(const ChildStart& start, pid_t& child) {
  SpawnActions actions;
  if (!actions.Ready()) {
    return ENOMEM;
  }
  if (!start.workingDirectory.empty()) {
    if (const int error = posix_spawn_file_actions_addchdir_np(actions.Get(), start.workingDirectory.c_str());
        error != 0) {
      return error;
    }
  }
  std::vector<std::string> texts;
  texts.reserve(1 + start.arguments.size() + start.extraVariables.size());
  texts.push_back(start.program);
  texts.insert(texts.end(), start.arguments.begin(), start.arguments.end());
  texts.insert(texts.end(), start.extraVariables.begin(), start.extraVariables.end());
  const size_t argumentCount = 1 + start.arguments.size();
  std::vector<char*> argv;
  for (size_t i = 0; i < argumentCount; ++i) {
    argv.push_back(texts[i].data());
  }
  argv.push_back(nullptr);
  char** environment = environ;
  std::vector<char*> extendedEnvironment;
  if (!start.extraVariables.empty()) {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      extendedEnvironment.push_back(*variable);
    }
    for (size_t i = argumentCount; i < texts.size(); ++i) {
      extendedEnvironment.push_back(texts[i].data());
    }
    extendedEnvironment.push_back(nullptr);
    environment = extendedEnvironment.data();
  }
  const auto spawn = start.searchPath ? posix_spawnp : posix_spawn;
  return spawn(&child, start.program.c_str(), actions.Get(), nullptr, argv.data(), environment);
}

}  // namespace

int StartProgram(const std::string& program, const std::string& workingDirectory) {
  if (program.empty()) {
    return ENOENT;
  }
  pid_t child = 0;
  if (const int error = SpawnChild({.program = program, .workingDirectory = workingDirectory}, child); error != 0) {
    return error;
  }
  ReapInBackground(child);
  return 0;
}

int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extraVariables, int& waitStatus) {
  pid_t child = 0;
  if (const int error =
          SpawnChild({.program = program, .arguments = arguments, .extraVariables = extraVariables}, child);
      error != 0) {
    return error;
  }
  waitStatus = WaitForExit(child);
  return 0;
}

LinuxShell::LinuxShell(std::string program) : program_(std::move(program)) {}

bool LinuxShell::OpenUrl(const std::string& address) {
  if (address.empty()) {
    return false;
  }
  pid_t child = 0;
  if (SpawnChild({.program = program_, .arguments = {address}, .searchPath = true}, child) != 0) {
    return false;
  }
  // The handler runs on by itself; reaping it must not hold up the caller's window thread.
  ReapInBackground(child);
  return true;
}

}  // namespace orrin::platform
