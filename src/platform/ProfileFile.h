#pragma once
// Settings files in the Windows profile (INI) format, with the profile functions' semantics (the
// text rules are in ProfileText.h): section and key names compare without regard to letter case;
// one pair of quotes around a value is dropped; reading a missing file, section or key gives an
// empty value; writing creates the file and the section when needed and changes only the one line
// it writes, so comments, spacing and line ends that people or tools put there stay. Values are
// UTF-8. Any thread; two writers of the same file at once may lose one of the two entries.

#include <string>

namespace orrin::platform {

enum class FileAccess {
  Shared,   // readable by everyone (mode 0644)
  Private,  // readable by the owner only (mode 0600), for files that hold secrets
};

// The value of [section] key; empty when the file, the section or the key is absent.
[[nodiscard]] std::string ReadProfileString(const std::string& path, const std::string& section,
                                            const std::string& key);

// The whole text of the settings file at `path`, for a caller that reads several values of one
// file at one moment (FindProfileValue in ProfileText.h): one read instead of one per value.
// Empty when the file is missing or unreadable, which reads as a file without entries.
[[nodiscard]] std::string ReadProfileText(const std::string& path);

// Sets [section] key to `value`. The file is replaced atomically through a fresh temporary file
// (SafeFiles.h), so a crash never leaves a half written file behind and a link planted at the path
// is replaced, not followed. Returns false (errno set) when the file exists but cannot be read, when
// it cannot be written, or when a name or the value would break the file's lines (EINVAL).
[[nodiscard]] bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                                      const std::string& value, FileAccess access = FileAccess::Shared);

// True when a file or folder exists at `path`.
[[nodiscard]] bool PathExists(const std::string& path);
// True when `path` names a folder.
[[nodiscard]] bool IsDirectory(const std::string& path);
// Removes the file; a file that does not exist is not an error.
bool DeleteFileIfExists(const std::string& path);

}  // namespace orrin::platform
