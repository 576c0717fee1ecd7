/*
 * Reads and writes INI settings files on disk. The whole file is read through one descriptor,
 * ProfileText does the lookup or the edit, and a write goes back through ReplaceFileContents so
 * the file is swapped whole. The remaining functions are thin wrappers over stat and unlink.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/ProfileText.h"
#include "platform/SafeFiles.h"

namespace orrin::platform {

namespace {

// The whole file; nullopt (errno tells why) when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string content;
  std::array<char, 8192> buffer{};
  // Reads until read returns 0; EINTR retries, and any other error closes the descriptor and
  // fails.
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count == 0) {
      break;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      // close may change errno, so the read's error is saved and restored for the caller.
      const int savedErrno = errno;
      ::close(fd);
      errno = savedErrno;
      return std::nullopt;
    }
    content.append(buffer.data(), static_cast<size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    return {};
  }
  return FindProfileValue(*text, section, key).value_or(std::string());
}

std::string ReadProfileText(const std::string& path) { return ReadWholeFile(path).value_or(std::string()); }

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value, FileAccess access) {
  if (!IsWritableProfileEntry(section, key, value)) {
    errno = EINVAL;
    return false;
  }
  std::optional<std::string> text = ReadWholeFile(path);
  // ENOENT means there is no file yet, so the write starts from empty text; any other failure
  // stops before anything is replaced.
  if (!text && errno != ENOENT) {
    return false;  // a file that exists but cannot be read is never replaced by a one-entry file
  }
  const mode_t mode = access == FileAccess::Private ? kPrivateFileMode : kSharedFileMode;
  return ReplaceFileContents(path, WithProfileValue(text.value_or(std::string()), section, key, value), mode);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  // An empty path is false without calling stat; stat follows links, so a link to an existing
  // target counts.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// errno is only checked when unlink fails, so it is unlink's own error.
bool DeleteFileIfExists(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace orrin::platform
