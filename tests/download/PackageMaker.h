#pragma once
// Game packages for the downloader's tests, written by Python's zipfile as a package tool would:
// entries made on Unix (with their modes) or on Windows (no Unix modes at all), deflated or stored,
// symbolic links, names in GBK without the UTF-8 flag (as Chinese Windows tools write them), and a
// damaged copy of a package.
//
// Threading: any thread; nothing is shared.

#include <string>
#include <vector>

namespace orrin::test {

struct PackageEntry {
  std::string name;
  std::string content;
  unsigned mode = 0644;  // kept only in an archive made on Unix
  bool stored = false;   // stored as it is rather than deflated
  bool link = false;     // a symbolic link (made on Unix) to `content`, a path relative to its folder
  bool gbkName = false;  // `name` is stored in GBK without the UTF-8 flag; on disk it is UTF-8
};

enum class ZipHost { Unix, Windows };

// The game every test package holds: a shell program that adds a line to "brumvel_started.txt"
// beside itself each time it starts.
[[nodiscard]] PackageEntry GameEntry(unsigned mode = 0755);
// A small sound package: the game, a nested data file and a stored 64 KiB file.
[[nodiscard]] std::vector<PackageEntry> SoundPackage();

// Writes `entries` as a ZIP archive at `path`; false (with a test failure) when Python failed.
bool MakeZip(const std::string& path, const std::vector<PackageEntry>& entries, ZipHost host = ZipHost::Unix);

// `archive` with one byte changed in the middle of the content of `entry` (a stored entry), so
// that its CRC no longer matches; the size stays. Empty when the content is not found.
[[nodiscard]] std::string Damaged(const std::string& archive, const PackageEntry& entry);

}  // namespace orrin::test
