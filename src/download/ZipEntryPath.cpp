#include "download/ZipEntryPath.h"

#include <algorithm>
#include <string_view>

namespace orrin::download {

std::optional<EntryPath> SafeEntryPath(std::string name) {
  if (name.find('\0') != std::string::npos) {
    return std::nullopt;  // the file system would read the name only up to the NUL, unchecked
  }
  std::replace(name.begin(), name.end(), '\\', '/');
  EntryPath path;
  path.directory = !name.empty() && name.back() == '/';
  if (name.empty() || name.front() == '/') {
    return std::nullopt;  // absolute
  }
  std::string_view rest(name);
  bool first = true;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (first && component.size() >= 2 && component[1] == ':') {
      return std::nullopt;  // drive-qualified
    }
    first = false;
    if (component == "..") {
      return std::nullopt;
    }
    if (component.empty() || component == ".") {
      continue;
    }
    if (!path.relative.empty()) {
      path.relative += '/';
    }
    path.relative += component;
  }
  if (path.relative.empty() && !path.directory) {
    return std::nullopt;
  }
  return path;
}

}  // namespace orrin::download
