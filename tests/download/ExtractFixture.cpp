/*
 * Builds test zip archives with Python's zipfile, describes unpacked trees for comparison, and
 * runs ExtractZip inside a temporary work folder. SetUp fixes the umask and routes events.
 * TearDown restores the previous umask and makes folders writable again so that the work folder
 * can be removed.
 */
#include "download/ExtractFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/Text.h"
#include "stats/StaticWrapper.h"

namespace orrin::test {

namespace fs = std::filesystem;

namespace {

// Prepended to every program given to MakeWithPython. RawName passes a placeholder name made
// unique by id(self), then writes the raw bytes as the stored name and ORs in bit 0x800 when
// utf8_flag is set. Warnings are silenced.
constexpr const char* kRawNameHelper =
    "import sys, zipfile\n"
    "class RawName(zipfile.ZipInfo):\n"
    "    def __init__(self, raw, utf8_flag=False, **kw):\n"
    "        super().__init__('entry%d' % id(self), **kw)\n"
    "        self.raw, self.utf8_flag = raw, utf8_flag\n"
    "    def _encodeFilenameFlags(self):\n"
    "        return self.raw, self.flag_bits | (0x800 if self.utf8_flag else 0)\n"
    "import warnings\nwarnings.simplefilter('ignore')\n";

}  // namespace

// Each embedded quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

void RunShell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

void MakeWithPython(const std::string& archive, const std::string& program) {
  TempDir scratch;
  WriteFile(scratch.File("make.py"), kRawNameHelper + program);
  // The old archive is removed, so the program writes a new file.
  fs::remove(archive);
  RunShell("/usr/bin/python3 " + Quoted(scratch.File("make.py")) + " " + Quoted(archive));
}

std::map<std::string, std::string> DescribeTree(const std::string& root, bool folderTimes) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    struct stat info {};
    // lstat describes a link itself rather than its target.
    lstat(path.c_str(), &info);
    // Strips the root and its separator, so root/a/b gives a/b.
    const std::string relative = path.substr(root.size() + 1);
    char mode[16];
    // Keeps only the permission, setuid/setgid and sticky bits, written as four octal digits, such
    // as 0755.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    const std::string time = " mtime=" + std::to_string(info.st_mtime);
    if (S_ISLNK(info.st_mode)) {
      tree[relative] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISDIR(info.st_mode)) {
      tree[relative] = std::string("folder ") + mode + (folderTimes ? time : "");
    } else {
      tree[relative] = std::string("file ") + mode + time + " \"" + ReadFile(path) + "\"";
    }
  }
  return tree;
}

void ExtractZipTest::SetUp() {
  // With 022, a file created 0666 ends up 0644, for both ExtractZip and the unzip it is compared
  // with; the old mask is restored in TearDown.
  previousMask_ = umask(022);  // the mask unzip is compared under
  stats::StaticWrapper::Instance().SetSink(&events_);
  state_.stopRequested = false;
  state_.extractPercent = download::kExtractStartPercent;
  fs::create_directory(Destination());
}

void ExtractZipTest::TearDown() {
  stats::StaticWrapper::Instance().SetSink(nullptr);
  umask(previousMask_);
  // Folders the package made read-only would keep the temporary folder from going.
  for (const auto& entry : fs::recursive_directory_iterator(work_.Path())) {
    if (entry.is_directory() && !entry.is_symlink()) {
      chmod(entry.path().c_str(), 0755);
    }
  }
}

download::ExtractOutcome ExtractZipTest::Extract() {
  return download::ExtractZip(base::Utf8ToWide(Archive()), base::Utf8ToWide(Destination() + "/"));
}

void ExtractZipTest::ResetDestination() {
  // Read-only folders left by a case would make remove_all fail, so they are made writable first.
  for (const auto& entry : fs::recursive_directory_iterator(Destination())) {
    if (entry.is_directory() && !entry.is_symlink()) {
      chmod(entry.path().c_str(), 0755);
    }
  }
  fs::remove_all(Destination());
  fs::create_directory(Destination());
  state_.extractPercent = download::kExtractStartPercent;
  // Drains the recorded events so the next case sees only its own.
  events_.Take();
}

std::vector<std::string> ExtractZipTest::OutsideDestination() const {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(work_.Path())) {
    const std::string path = entry.path().string();
    // The "/" suffix keeps a sibling such as game2 from counting as inside the destination.
    if (path != Archive() && path != Destination() && path.rfind(Destination() + "/", 0) != 0) {
      found.push_back(path);
    }
  }
  return found;
}

bool ExtractZipTest::Logged(const std::string& text) const {
  const std::vector<std::string> messages = log_.Messages();
  // Matches substrings, unlike DownloadTest::Logged, which needs an exact line.
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

}  // namespace orrin::test
