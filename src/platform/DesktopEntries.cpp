/*
 * Finds the desktop and applications folders from the XDG environment and the user-dirs file,
 * renders a DesktopEntry as desktop-entry text and writes it through ReplaceFileContents. Every
 * value goes through EscapeValue, and the program path is first quoted for the Exec key and then
 * escaped the same way. WriteDesktopEntry does not create its folder; CreateFolders does that as a
 * separate call.
 */
#include "platform/DesktopEntries.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/SafeFiles.h"

namespace orrin::platform {

namespace {

// Executable, so desktops treat the entry as trusted.
constexpr mode_t kDesktopEntryMode = 0755;

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string ConfigFolder() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one falls back to $HOME/.config, and
  // without HOME the folder is unknown.
  if (!config.empty() && config.front() == '/') {
    return config;
  }
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.config";
}

// XDG_DESKTOP_DIR="..." from user-dirs.dirs, "$HOME" expanded; empty when not set there.
std::string DesktopFromUserDirs() {
  const std::string config = ConfigFolder();
  if (config.empty()) {
    return {};
  }
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  while (std::getline(file, line)) {
    // Only a line that begins with the key matches, so a commented line such as "#
    // XDG_DESKTOP_DIR=..." is skipped.
    if (line.compare(0, kKey.size(), kKey) != 0) {
      continue;
    }
    std::string value = line.substr(kKey.size());
    // Double quotes are removed only as a pair; a lone leading quote stays and then fails the
    // absolute-path test below.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    constexpr std::string_view kHome = "$HOME";
    // "$HOME/Desktop" with HOME=/home/u becomes "/home/u/Desktop"; no other variable is expanded.
    if (value.compare(0, kHome.size(), kHome) == 0) {
      const std::string home = Environment("HOME");
      if (home.empty()) {
        return {};
      }
      value = home + value.substr(kHome.size());
    }
    // The first matching line decides, even when its value is unusable; an empty or relative value
    // gives empty, and DesktopFolder then falls back to $HOME/Desktop.
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}

// A value of a string key: backslash, newline, tab and carriage return escaped.
std::string EscapeValue(const std::string& value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The program as one quoted argument of the Exec key: inside double quotes '"', '`', '$' and '\'
// take a backslash, and '%' is doubled; then the string-value escaping applies on top.
std::string QuotedExecArgument(const std::string& program) {
  std::string quoted = "\"";
  for (const char c : program) {
    // Example: /opt/a$b%c becomes "/opt/a\$b%%c" here, and EscapeValue then doubles that
    // backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  quoted += '"';
  return EscapeValue(quoted);
}

}  // namespace

std::string DesktopFolder() {
  std::string folder = DesktopFromUserDirs();
  if (folder.empty()) {
    const std::string home = Environment("HOME");
    if (home.empty()) {
      return {};
    }
    folder = home + "/Desktop";
  }
  struct stat info {};
  // A folder that does not exist, or is not a directory, makes the desktop unknown; it is never
  // created here.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return {};
  }
  return folder;
}

std::string ApplicationsFolder() {
  const std::string data = Environment("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used; the folder is neither checked nor created here.
  if (!data.empty() && data.front() == '/') {
    return data + "/applications";
  }
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.local/share/applications";
}

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Version=1.0\n"
       << "Name=" << EscapeValue(entry.name) << "\n"
       << "Exec=" << QuotedExecArgument(entry.program) << "\n"
       << "Path=" << EscapeValue(entry.workingDirectory) << "\n"
       << "Icon=" << EscapeValue(entry.icon) << "\n"
       << "Terminal=false\n"
       << "Categories=Game;\n";
  return text.str();
}

bool CreateFolders(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  // Makes every prefix up to each '/' in turn: for /a/b/c it tries /a, then /a/b, then /a/b/c.
  // Starting the search at 1 skips the root slash, and a prefix that already exists (EEXIST) is
  // passed over.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  // mkdir also reports EEXIST when a plain file has the name, so only this stat confirms that a
  // directory is there.
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WriteDesktopEntry(const std::string& folder, const DesktopEntry& entry) {
  if (folder.empty() || entry.name.empty()) {
    return {};
  }
  const std::string path = folder + "/" + entry.name + ".desktop";
  // Replaced through a fresh temporary file: a link planted at the entry's name (or at a guessed
  // temporary name) is never written through.
  if (!ReplaceFileContents(path, DesktopEntryText(entry), kDesktopEntryMode)) {
    return {};
  }
  return path;
}

unsigned long long AvailableBytes(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) {
    // An empty path or a failed statvfs gives ULLONG_MAX, so any space check against the result
    // passes when nothing is known.
    return ULLONG_MAX;
  }
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
}

}  // namespace orrin::platform
