/*
 * Turns an entry read from the archive into what the extraction will create, or into nothing when
 * the entry must be refused. Plan checks, in order, the decoded name, encryption, where the path
 * leads, the downloader's own files, folder-style names on non-folders, the entry kind and, for
 * links, the target; each refusal is logged with the entry's shown name.
 */
#include "download/EntryPlan.h"

#include <utility>

#include "base/CSdkLogger.h"

namespace orrin::download {

namespace {

// Permission bits an entry may give: never setuid, setgid or sticky, and never write access for
// the group or others (a game folder that others can change runs their code as whoever plays).
constexpr mode_t kKeptPermissions = 0755;
constexpr mode_t kDefaultFileMode = 0644;
constexpr mode_t kDefaultFolderMode = 0755;

// Masks the entry's bits with 0755 and falls back to a default only when nothing is left: 04777
// gives 0755, 0002 gives 0 and so 0644 for a file or 0755 for a folder.
mode_t ModeOf(const ZipEntry& entry) {
  const mode_t kept = entry.permissions & kKeptPermissions;
  if (kept != 0) {
    return kept;
  }
  return entry.kind == ZipEntry::Kind::Folder ? kDefaultFolderMode : kDefaultFileMode;
}

}  // namespace

std::optional<PlannedEntry> Plan(const ZipEntry& entry) {
  const char* shown = entry.shownName.c_str();
  if (!entry.name) {
    SDK_LOG_ERROR("ExtractZip: entry %s: the name is neither UTF-8 nor GBK", shown);
    return std::nullopt;
  }
  if (entry.encrypted) {
    SDK_LOG_ERROR("ExtractZip: entry %s is encrypted", shown);
    return std::nullopt;
  }
  PlannedEntry planned;
  planned.kind = entry.kind;
  std::optional<EntryPath> path = SafeEntryPath(*entry.name);
  if (!path) {
    SDK_LOG_ERROR("ExtractZip: refused entry %s: it would leave the destination", shown);
    return std::nullopt;
  }
  if (IsDownloaderFile(*path)) {
    SDK_LOG_ERROR("ExtractZip: refused entry %s: it would replace a file of the downloader", shown);
    return std::nullopt;
  }
  // A folder entry's path is marked as a folder whatever its name looks like; any other kind is
  // refused when its path is marked as a folder or is empty.
  if (entry.kind == ZipEntry::Kind::Folder) {
    path->directory = true;
  } else if (path->directory || path->relative.empty()) {
    SDK_LOG_ERROR("ExtractZip: refused entry %s: a folder name for something that is no folder", shown);
    return std::nullopt;
  }
  switch (entry.kind) {
    case ZipEntry::Kind::Other:
      SDK_LOG_ERROR("ExtractZip: refused entry %s: neither a file, a folder nor a link", shown);
      return std::nullopt;
    case ZipEntry::Kind::Link:
      if (!entry.linkTarget || !LinkStaysInside(*path, *entry.linkTarget)) {
        SDK_LOG_ERROR("ExtractZip: refused entry %s: a link that leads outside the destination", shown);
        return std::nullopt;
      }
      planned.linkTarget = *entry.linkTarget;
      break;
    case ZipEntry::Kind::File:
    case ZipEntry::Kind::Folder:
      break;
  }
  // Filled in only after every check has passed, so a refused entry yields nothing at all.
  planned.path = std::move(*path);
  planned.mode = ModeOf(entry);
  return planned;
}

}  // namespace orrin::download
