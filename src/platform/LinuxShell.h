#pragma once
// The Linux shell service: "xdg-open" started with posix_spawnp and an argument vector, so the
// address reaches it as one argument, whatever characters it holds. The child is reaped on a
// detached thread so that no zombie is left and the caller never waits for the handler. The same
// file starts programs (StartProgram and RunProgramAndWait of Shell.h) the same way.

#include <string>

#include "platform/Shell.h"

namespace orrin::platform {

class LinuxShell final : public IShell {
 public:
  // `program` is looked up on PATH; tests may name another program.
  explicit LinuxShell(std::string program = "xdg-open");
  [[nodiscard]] bool OpenUrl(const std::string& address) override;

 private:
  std::string program_;
};

}  // namespace orrin::platform
