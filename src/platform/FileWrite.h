#pragma once
// Writing a whole buffer to a file descriptor: write(2) may take less than it is given and may be
// interrupted by a signal, so it is called until every byte is out. Any thread.

#include <string_view>

namespace orrin::platform {

// False when a write fails (errno tells why) or writes nothing.
[[nodiscard]] bool WriteAll(int fd, std::string_view content);

}  // namespace orrin::platform
