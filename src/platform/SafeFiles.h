#pragma once
// Writing files in folders that other local users may be able to write to (a shared game folder,
// a data folder on a shared disk) without following a link that someone else planted there.
//
// A whole-file write never opens the target: it makes a fresh temporary file beside it with
// O_CREAT | O_EXCL | O_NOFOLLOW under a random name, writes and syncs it, gives it its mode and
// renames it over the target, so a link at the target is replaced, not written through, and a link
// at a guessed temporary name is never touched. An append (the log, a partial download) opens the
// file itself with O_NOFOLLOW and refuses anything that is not a regular file owned by this user.
// A folder is narrowed only after lstat shows a real folder of this user.
//
// Every function sets errno on failure and may be called from any thread.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orrin::platform {

// Readable by everyone: the settings files, the QR picture, the machine-id cache.
inline constexpr mode_t kSharedFileMode = 0644;
// Readable by the owner only: files that hold secrets (the token cache, its key).
inline constexpr mode_t kPrivateFileMode = 0600;

// Replaces the file at `path` by `content` as described above. False (and nothing changed at
// `path`) when the temporary file cannot be made or written, or the rename fails.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, std::string_view content,
                                       mode_t mode = kSharedFileMode);

enum class AppendStart {
  KeepContent,  // write after what the file holds
  Truncate,     // empty the file first
};

// Opens `path` for writing at its end, creating it with `mode` when absent, without following a
// link. Refuses (returns -1, errno ELOOP for a link, EPERM for a file of another user, EINVAL for
// something that is not a regular file) anything but a regular file owned by this process's user.
// The caller owns the returned descriptor (O_CLOEXEC).
[[nodiscard]] int OpenOwnFileForAppend(const std::string& path, mode_t mode = kSharedFileMode,
                                       AppendStart start = AppendStart::KeepContent);

// True when `path` is a real folder (not a link) owned by this process's user.
[[nodiscard]] bool IsOwnFolder(const std::string& path);

// Makes `folder` (with its missing parents) and gives it `mode`, unless what is there is a link or a
// folder of another user: then nothing is changed and false is returned (errno ELOOP or EPERM).
[[nodiscard]] bool EnsureOwnFolder(const std::string& folder, mode_t mode);

}  // namespace orrin::platform
