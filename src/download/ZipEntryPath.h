#pragma once
// The path below the destination folder that a ZIP entry's name may be written to, and the checks
// on what an entry may be.
//
// Names come from the downloaded archive, so they are outside input: a name that would leave the
// destination (absolute, drive-qualified, a ".." component) or holds a NUL byte (the file system
// reads a name only up to it, so "..\0x" would pass as a plain name and open "..") gives no path.
// Separators are '/' and '\' alike; "." and empty components are dropped.
//
// Threading: any thread; no shared state.

#include <optional>
#include <string>
#include <string_view>

namespace orrin::download {

struct EntryPath {
  std::string relative;  // components joined with '/', without a trailing '/'
  bool directory = false;
};

// Nothing when `name` would leave the destination or names no file (an empty or "."-only name that
// is not a folder).
[[nodiscard]] std::optional<EntryPath> SafeEntryPath(std::string name);

// True when `path` is one of the downloader's own files at the top of the destination (its
// settings, the package itself, the SDK library, the launcher, the skin package), compared without
// regard to letter case as the Windows file system would. A package must not replace them.
[[nodiscard]] bool IsDownloaderFile(const EntryPath& path);

// True when a symbolic link at `link` with the content `target` points to a place inside the
// destination however the links of the tree resolve: the target is relative, names a place, and is
// any number of ".." components, at most as many as the folders above the link, followed by plain
// names only. A ".." after a plain name is refused even when it would stay inside: the plain name
// may itself be a link, and the ".." then climbs from wherever that link leads.
[[nodiscard]] bool LinkStaysInside(const EntryPath& link, std::string_view target);

}  // namespace orrin::download
