#include "download/ZipEntryPath.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/AsciiCase.h"

namespace orrin::download {

namespace {

// The downloader's own files in the program folder.
constexpr std::array<std::string_view, 9> kDownloaderFiles = {
    "DownLoad.ini",       "GameConfig.ini", "Config.ini",        "game_package.zip", "libOrrinGameSDK64.so",
    "OrrinGameSDK64.dll", "OrrinDownLoad",  "OrrinDownLoad.exe", "GameSdk.ui",
};

// Splits `text` at '/' and '\' and calls `visit` with each component (empty ones included); stops
// and returns false as soon as `visit` does.
template <typename Visit>
bool ForEachComponent(std::string_view text, Visit visit) {
  while (true) {
    const size_t separator = text.find_first_of("/\\");
    if (!visit(text.substr(0, separator))) {
      return false;
    }
    if (separator == std::string_view::npos) {
      return true;
    }
    text.remove_prefix(separator + 1);
  }
}

}  // namespace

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

bool IsDownloaderFile(const EntryPath& path) {
  if (path.relative.find('/') != std::string::npos) {
    return false;
  }
  return std::any_of(kDownloaderFiles.begin(), kDownloaderFiles.end(),
                     [&](std::string_view file) { return platform::EqualsIgnoringAsciiCase(path.relative, file); });
}

bool LinkStaysInside(const EntryPath& link, std::string_view target) {
  if (link.relative.empty() || target.empty() || target.find('\0') != std::string_view::npos || target.front() == '/' ||
      target.front() == '\\' || (target.size() >= 2 && target[1] == ':')) {
    return false;  // no name, absolute or drive-qualified
  }
  // The folders above the link: how far its target may climb before it leaves the destination.
  size_t depth = static_cast<size_t>(std::count(link.relative.begin(), link.relative.end(), '/'));
  bool descending = false;
  bool namesPlace = false;
  const bool inside = ForEachComponent(target, [&](std::string_view component) {
    if (component.empty() || component == ".") {
      return true;
    }
    if (component == "..") {
      if (descending || depth == 0) {
        return false;
      }
      --depth;
      namesPlace = true;
      return true;
    }
    descending = true;
    namesPlace = true;
    return true;
  });
  return inside && namesPlace;
}

}  // namespace orrin::download
