#pragma once
// One launcher at a time per user: an exclusive lock on a file named after the launcher's mutex
// name, in $XDG_RUNTIME_DIR (else /tmp). The lock is held while the object lives and goes with the
// process, however it ends.

#include <string>

namespace orrin::launcher {

inline constexpr const char* kInstanceName = "OrrinDownLoad_4D64CB9C-24FC-44D3-BEF2-202C3E1E203B";

class SingleInstance {
 public:
  enum class State { Acquired, AlreadyRunning, Failed };

  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  [[nodiscard]] State GetState() const { return state_; }
  // The lock file's path.
  [[nodiscard]] static std::string LockPath();

 private:
  int fd_ = -1;
  State state_ = State::Failed;
};

}  // namespace orrin::launcher
