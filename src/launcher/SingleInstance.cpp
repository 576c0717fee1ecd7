#include "launcher/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/SafeFiles.h"

namespace orrin::launcher {

namespace {

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// A folder of this user's own for the lock. The runtime folder is the user's by definition, but an
// environment carried over from another user (sudo -E, a service) can name theirs: it is used only
// when it is a real folder of ours. The fallback names the uid, so users never share a lock, and is
// made 0700; a squatter's folder or a link at that name is refused, never used.
std::string LockFolder() {
  if (const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
      !runtime.empty() && platform::IsOwnFolder(runtime)) {
    return runtime;
  }
  std::string temporary = AbsoluteVariable("TMPDIR");
  if (temporary.empty()) {
    temporary = "/tmp";
  }
  const std::string own = temporary + "/OrrinDownLoad-" + std::to_string(::geteuid());
  return platform::EnsureOwnFolder(own, 0700) ? own : std::string();
}

}  // namespace

std::string SingleInstance::LockPath() {
  const std::string folder = LockFolder();
  return folder.empty() ? std::string() : folder + "/" + kInstanceName + ".lock";
}

SingleInstance::SingleInstance() {
  const std::string path = LockPath();
  if (path.empty()) {
    failure_ = "no folder of this user's own for the lock file: " + std::string(std::strerror(errno));
    return;
  }
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    failure_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Acquired;
    return;
  }
  const int error = errno;
  state_ = error == EWOULDBLOCK ? State::AlreadyRunning : State::Failed;
  if (state_ == State::Failed) {
    failure_ = "cannot lock " + path + ": " + std::strerror(error);
  }
  ::close(fd_);
  fd_ = -1;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace orrin::launcher
