/*
 * Walks the process entries of a /proc-style folder and resolves each one's exe link. It reports
 * true at the first process whose file name and full path both match the game path, ignoring
 * letter case.
 */
#include "launcher/RunningGame.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <memory>

#include "platform/AsciiCase.h"

namespace orrin::launcher {

namespace {

// The deleter closes the directory on every return, including the early true.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool IsGameRunning(const std::string& gamePath, const std::string& procFolder) {
  std::unique_ptr<DIR, DirCloser> processes(opendir(procFolder.c_str()));
  if (!processes) {
    return false;
  }
  while (const dirent* entry = readdir(processes.get())) {
    const std::string pid = entry->d_name;
    // Only numeric entries are processes; entries like "self" are skipped.
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) {
      continue;
    }
    std::array<char, PATH_MAX> target{};
    const std::string link = procFolder + "/" + pid + "/exe";
    const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
      continue;
    }
    const std::string image(target.data(), static_cast<size_t>(length));
    const size_t slash = image.rfind('/');
    const std::string name = slash == std::string::npos ? image : image.substr(slash + 1);
    // The cheap file-name test comes first; the full path must also match.
    if (platform::EqualsIgnoringAsciiCase(name, "brumvel.exe") && platform::EqualsIgnoringAsciiCase(image, gamePath)) {
      return true;
    }
  }
  return false;
}

}  // namespace orrin::launcher
