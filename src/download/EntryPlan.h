#pragma once
// What an entry of the package becomes below the destination, and the entries a package must not
// hold: a name that cannot be read whole, an encrypted entry, a name that would leave the
// destination or replace one of the downloader's own files, a folder name for a file or link, a link
// that could lead outside, anything but a file, a folder or a link. Permission bits are kept without
// setuid, setgid, sticky and write access for group and others; an entry without bits (zipped on
// Windows) gets 0644, a folder 0755.
//
// Threading: any thread; logs through the SDK logger.

#include <sys/types.h>

#include <optional>
#include <string>

#include "download/ZipEntryPath.h"
#include "download/ZipReader.h"

namespace orrin::download {

// An entry as it will be written: where, and what.
struct PlannedEntry {
  EntryPath path;
  ZipEntry::Kind kind = ZipEntry::Kind::File;
  mode_t mode = 0;
  std::string linkTarget;
};

// What `entry` becomes below the destination, or nothing (after an ERROR log line naming it) when
// the package must not hold it.
[[nodiscard]] std::optional<PlannedEntry> Plan(const ZipEntry& entry);

}  // namespace orrin::download
