#pragma once
// One launcher at a time per user: an exclusive lock on a file named after the launcher's mutex
// name, in a folder that belongs to this user alone: $XDG_RUNTIME_DIR when it names a real folder
// of this user, else "OrrinDownLoad-<uid>" (mode 0700) in $TMPDIR or /tmp. Another user's lock,
// stale or held, never stands in the way; a lock file that cannot be made is an error of its own,
// not "already running". The lock is held while the object lives and goes with the process,
// however it ends.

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
  // Why the lock could not be made (the path and the system's reason); empty otherwise.
  [[nodiscard]] const std::string& Failure() const { return failure_; }
  // The lock file's path; empty when no folder of this user's own can be had.
  [[nodiscard]] static std::string LockPath();

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string failure_;
};

}  // namespace orrin::launcher
