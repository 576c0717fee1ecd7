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

// Reaps `child` on a thread of its own, so that the caller never waits for it and no zombie stays.
void ReapInBackground(pid_t child) {
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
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

}  // namespace

int StartProgram(const std::string& program, const std::string& workingDirectory) {
  if (program.empty()) {
    return ENOENT;
  }
  SpawnActions actions;
  if (!actions.Ready()) {
    return ENOMEM;
  }
  if (!workingDirectory.empty()) {
    if (const int error = posix_spawn_file_actions_addchdir_np(actions.Get(), workingDirectory.c_str()); error != 0) {
      return error;
    }
  }
  std::string path = program;
  std::vector<char*> argv{path.data(), nullptr};
  pid_t child = 0;
  // glibc's posix_spawn waits until the child has replaced itself with the program and returns the
  // errno of a failed chdir or exec, so a program that cannot run is known here.
  if (const int error = posix_spawn(&child, path.c_str(), actions.Get(), nullptr, argv.data(), environ); error != 0) {
    return error;
  }
  ReapInBackground(child);
  return 0;
}

LinuxShell::LinuxShell(std::string program) : program_(std::move(program)) {}

bool LinuxShell::OpenUrl(const std::string& address) {
  if (address.empty()) {
    return false;
  }
  std::string program = program_;
  std::string argument = address;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  // The handler runs on by itself; reaping it must not hold up the caller's window thread.
  ReapInBackground(child);
  return true;
}

}  // namespace orrin::platform
