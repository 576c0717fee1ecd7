#include "platform/ProfileFile.h"
#include "platform/FileWrite.h"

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

bool WriteWholeFile(const std::string& path, const std::string& content, FileAccess access) {
  const mode_t mode = access == FileAccess::Private ? 0600 : 0666;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    return false;
  }
  // A leftover temporary file keeps its old mode through O_CREAT; a private file must not.
  bool ok = (access != FileAccess::Private || ::fchmod(fd, mode) == 0) && WriteAll(fd, content);
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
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
  const std::string temporary = path + ".tmp";
  if (!WriteWholeFile(temporary, content, access)) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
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
