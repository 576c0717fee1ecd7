/*
 * Calls write(2) on the unwritten tail of the buffer until nothing is left, retrying on EINTR and
 * giving up on any other failure.
 */
#include "platform/FileWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace orrin::platform {

bool WriteAll(int fd, std::string_view content) {
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace orrin::platform
