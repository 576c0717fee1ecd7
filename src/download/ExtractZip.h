#pragma once
// Unpacks the game package (a ZIP archive) into a destination folder on the download worker.
//
// The central directory is walked twice: first for the total unpacked size, which fixes the
// denominator of the progress figure, then to write the entries with one 64 KiB buffer. The
// figure `extractPercent` of DownloadState moves from 90 to 99 with the bytes written; 100 belongs
// to the engine's Done. `stopRequested` is polled before every chunk and at every entry.
//
// Entry names are read as UTF-8 with '/' or '\' as separators. A name that would leave the
// destination (absolute, drive-qualified, a ".." component) or an entry that is a symbolic link is
// refused, and nothing is written outside the destination; an existing link at a target is
// replaced, never followed. The permission bits of an entry made on Unix are kept, without setuid,
// setgid or sticky bits, so the game stays executable.
//
// Threading: the caller's thread; reads and writes only DownloadState's atomics.

#include <string>

namespace orrin::download {

enum class ExtractOutcome {
  Completed,  // every entry was written whole (also for an archive without entries)
  Stopped,    // stopRequested was seen; what was written so far stays
  // The package itself is at fault: it cannot be opened or read, an entry is damaged, refused or not
  // as long as it says. Fetching the package again is the way out.
  PackageBroken,
  // The destination could not be written (the disk is full, something is in the way); the package
  // may be sound and is kept.
  WriteFailed,
};

// `destination` ends with a separator.
ExtractOutcome ExtractZip(const std::wstring& archivePath, const std::wstring& destination);

}  // namespace orrin::download
