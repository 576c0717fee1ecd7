#pragma once
// The path below the destination folder that a ZIP entry's name may be written to.
//
// Names come from the downloaded archive, so they are outside input: a name that would leave the
// destination (absolute, drive-qualified, a ".." component) or holds a NUL byte (the file system
// reads a name only up to it, so "..\0x" would pass as a plain name and open "..") gives no path. Separators are '/'
// and '\' alike; "." and empty components are dropped.

#include <optional>
#include <string>

namespace orrin::download {

struct EntryPath {
  std::string relative;  // components joined with '/', without a trailing '/'
  bool directory = false;
};

// Nothing when `name` would leave the destination or names no file (an empty or "."-only name that
// is not a folder).
[[nodiscard]] std::optional<EntryPath> SafeEntryPath(std::string name);

}  // namespace orrin::download
