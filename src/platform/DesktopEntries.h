#pragma once
// Shortcuts as freedesktop desktop entries and the two folders they go to.
//
// The desktop folder is XDG_DESKTOP_DIR from "user-dirs.dirs" in the XDG configuration folder
// (with "$HOME" expanded), else "$HOME/Desktop"; it counts as known only when it exists, since a
// desktop folder is the desktop's to make. The applications menu folder is
// "$XDG_DATA_HOME/applications" (default "$HOME/.local/share/applications"), created when missing.
// Without HOME and the XDG variable a folder is unknown (empty).
//
// Threading: any thread; nothing is shared.

#include <string>

namespace orrin::platform {

struct DesktopEntry {
  std::string name;              // shown name, also the file name before ".desktop"
  std::string program;           // absolute path of the program to run
  std::string workingDirectory;  // the Path key
  std::string icon;              // the Icon key (an absolute path or an icon name)
};

// The user's desktop folder (no trailing '/'), or empty when unknown.
[[nodiscard]] std::string DesktopFolder();
// The applications menu folder (no trailing '/'), or empty when unknown.
[[nodiscard]] std::string ApplicationsFolder();

// Writes `entry` as "<folder>/<name>.desktop" (mode 0755, so desktops treat it as trusted),
// replacing an existing file. Returns the file's path, or empty when it could not be written.
std::string WriteDesktopEntry(const std::string& folder, const DesktopEntry& entry);

// The text of `entry` in the desktop entry format.
[[nodiscard]] std::string DesktopEntryText(const DesktopEntry& entry);

// Creates `folder` and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& folder);

// Bytes available to the user on the file system holding `path`; nothing known gives UINT64_MAX.
[[nodiscard]] unsigned long long AvailableBytes(const std::string& path);

}  // namespace orrin::platform
