#include "platform/ProfileFile.h"
#include "platform/SafeFiles.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>


namespace orrin::platform {

namespace {

using ProfileIni = CSimpleIniA;  // section and key names compare without regard to case

bool LoadProfile(ProfileIni& ini, const std::string& path) {
  ini.SetUnicode(true);
  ini.SetMultiKey(false);
  return ini.LoadFile(path.c_str()) >= 0;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key) {
  ProfileIni ini;
  if (!LoadProfile(ini, path)) {
    return {};
  }
  const char* value = ini.GetValue(section.c_str(), key.c_str(), "");
  return value != nullptr ? value : "";
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value, FileAccess access) {
  ProfileIni ini;
  LoadProfile(ini, path);  // a missing file starts empty
  if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) {
    return false;
  }
  std::string content;
  if (ini.Save(content) < 0) {
    return false;
  }
  // Replaced through a fresh temporary file: a link planted at the name or at a guessed temporary
  // name in a shared game folder is never written through.
  return ReplaceFileContents(path, content, access == FileAccess::Private ? kPrivateFileMode : kSharedFileMode);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFileIfExists(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace orrin::platform
