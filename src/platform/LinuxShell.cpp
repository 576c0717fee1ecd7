#include "platform/LinuxShell.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace orrin::platform {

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
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

}  // namespace orrin::platform
