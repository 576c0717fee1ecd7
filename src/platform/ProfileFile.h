#pragma once
// Settings files in the Windows profile (INI) format, with the profile functions' semantics:
// section and key names compare without regard to letter case; reading a missing file, section or
// key gives an empty value; writing creates the file and the section when needed and keeps every
// other entry. Values are UTF-8.

#include <string>

namespace orrin::platform {

enum class FileAccess {
  Shared,   // readable by everyone (the user's umask applies)
  Private,  // readable by the owner only (mode 0600), for files that hold secrets
};

// The value of [section] key; empty when the file, the section or the key is absent.
[[nodiscard]] std::string ReadProfileString(const std::string& path, const std::string& section,
                                            const std::string& key);

// Sets [section] key to `value`. The file is replaced atomically, so a crash never leaves a half
// written file behind. Returns false when the file cannot be written.
[[nodiscard]] bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                                      const std::string& value, FileAccess access = FileAccess::Shared);

// True when a file or folder exists at `path`.
[[nodiscard]] bool PathExists(const std::string& path);
// True when `path` names a folder.
[[nodiscard]] bool IsDirectory(const std::string& path);
// Removes the file; a file that does not exist is not an error.
bool DeleteFileIfExists(const std::string& path);

}  // namespace orrin::platform
