#include "platform/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/FileWrite.h"

namespace orrin::platform {

namespace {

// The temporary file's name: the target's own name with a random suffix, in the target's folder,
// so the rename never crosses file systems.
constexpr const char* kTemporarySuffix = ".tmp.XXXXXX";

bool KeepErrno(bool result, int savedErrno) {
  errno = savedErrno;
  return result;
}

bool IsOwnRegularFile(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view content, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string pattern = path + kTemporarySuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp opens with O_CREAT | O_EXCL, which never follows a link at the name it picks.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  int savedErrno = errno;
  written = ::close(fd) == 0 && written;
  if (written && std::rename(name.data(), path.c_str()) == 0) {
    return true;
  }
  savedErrno = errno;
  ::unlink(name.data());
  return KeepErrno(false, savedErrno);
}

int OpenOwnFileForAppend(const std::string& path, mode_t mode, AppendStart start) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    // ELOOP when a link stands at the path. A FIFO without a reader (or a device without its
    // device) fails the non-blocking open with ENXIO: it is not a regular file either.
    if (errno == ENXIO) {
      errno = EINVAL;
    }
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !IsOwnRegularFile(info)) {
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return -1;
  }
  // O_NONBLOCK only kept a planted FIFO from blocking the open; a regular file ignores it, but
  // clear it all the same.
  (void)::fcntl(fd, F_SETFL, O_APPEND);
  if (start == AppendStart::Truncate && ::ftruncate(fd, 0) != 0) {
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return -1;
  }
  return fd;
}

bool IsOwnFolder(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    errno = ELOOP;
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return true;
}

bool EnsureOwnFolder(const std::string& folder, mode_t mode) {
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  // The parents are made as needed (with the same mode) but only the last step is checked and
  // narrowed: folders above it, such as the user's home, are not ours to change.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string step = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!step.empty() && ::mkdir(step.c_str(), mode) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  // Narrowed through a descriptor of the folder itself, so a folder swapped for a link after the
  // check changes nothing but what was checked.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;  // ELOOP for a link
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && info.st_uid != ::geteuid()) {
    errno = EPERM;
    ok = false;
  }
  ok = ok && ((info.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0);
  const int savedErrno = errno;
  ::close(fd);
  return KeepErrno(ok, savedErrno);
}

}  // namespace orrin::platform
