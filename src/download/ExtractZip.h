#pragma once
// Unpacks the game package (a ZIP archive) into a destination folder on the download worker.
//
// The archive is read with libarchive through its central directory (ZIP64, streamed archives with
// data descriptors). Its headers are walked twice: first for the total unpacked size, which fixes
// the denominator of the progress figure, and to refuse a package holding an entry it must not hold
// before anything is written; then to write the entries with one 64 KiB buffer. The figure
// `extractPercent` of DownloadState moves from 90 to 99 with the bytes written; 100 belongs to the
// engine's Done. `stopRequested` is polled before every chunk and at every entry.
//
// Entry names are UTF-8, or GBK when they are not valid UTF-8 (archives made on Chinese Windows);
// '/' and '\' are separators. Refused, and nothing written outside the destination: a name that
// cannot be read whole, one that would leave the destination (absolute, drive-qualified, a ".."
// component), one of the downloader's own files at the top of the destination, a link whose target
// could lead outside, an entry that would be written through a link, anything but files, folders
// and links. Everything is made through folder descriptors (DestinationFolder), so a folder swapped
// for a link meanwhile is never followed. Each file's data is checked against its CRC and declared
// size. Permission bits are kept without setuid, setgid, sticky and write access for group and
// others (entries without Unix bits get 0644 and folders 0755); modification times are restored
// for files and folders, not for links. Chunks of zeros are left as gaps in the new files.
//
// Threading: the caller's thread; reads and writes only DownloadState's atomics. While it runs, the
// thread's character type is UTF-8 (see ZipReader).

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
