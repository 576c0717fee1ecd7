/*
 * Builds ZIP test packages by handing each entry to a small Python zipfile script, and corrupts
 * one entry's bytes in a built archive. MakeZip writes the script and one file per entry content
 * into a scratch folder, then runs python3 with six arguments per entry and waits for it to exit.
 * Damaged works on the finished archive's bytes, so it only reaches entries whose content appears
 * in them unchanged.
 */
#include "download/PackageMaker.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include "support/TempDir.h"

// Passed to posix_spawn so that python3 runs with this process's environment.
extern char** environ;

namespace orrin::test {

namespace {

// argv: the archive, the host (0 Windows, 3 Unix), then name, content file, octal mode,
// "stored"/"deflated" and "file"/"link" and "utf8"/"gbk" for each entry. Windows entries carry only
// the archive attribute. A GBK name is written as its raw bytes with the UTF-8 flag clear.
constexpr const char* kMakeZip = R"(import sys, zipfile
class RawName(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits & ~0x800
out, host, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
with zipfile.ZipFile(out, "w") as archive:
    for i in range(0, len(rest), 6):
        name, source, mode, method, kind, naming = rest[i:i + 6]
        mode = int(mode, 8)
        made = RawName if naming == "gbk" else zipfile.ZipInfo
        info = made(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.create_system = host
        file_type = 0o120000 if kind == "link" else 0o100000
        info.external_attr = ((file_type | mode) << 16) if host == 3 else 0x20
        info.compress_type = zipfile.ZIP_STORED if method == "stored" else zipfile.ZIP_DEFLATED
        with open(source, "rb") as data:
            archive.writestr(info, data.read())
)";

}  // namespace

PackageEntry GameEntry(unsigned mode) {
  return {"brumvel.exe", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/brumvel_started.txt\"\n", mode, false};
}

std::vector<PackageEntry> SoundPackage() {
  std::string large(65536, '\0');
  // Byte i is 'a' + i % 23, so the letters repeat every 23 bytes; byte 24, for example, is 'b'.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 23);
  return {GameEntry(), {"data/maps/a.txt", "map data\n", 0644, false}, {"data/large.bin", large, 0644, true}};
}

bool MakeZip(const std::string& path, const std::vector<PackageEntry>& entries, ZipHost host) {
  TempDir scratch;
  WriteFile(scratch.File("make.py"), kMakeZip);
  std::vector<std::string> arguments{"/usr/bin/python3", scratch.File("make.py"), path,
                                     host == ZipHost::Unix ? "3" : "0"};
  for (size_t i = 0; i < entries.size(); ++i) {
    // Contents travel as files rather than on argv, because an argv string ends at its first NUL
    // byte.
    const std::string source = scratch.File("entry" + std::to_string(i));
    WriteFile(source, entries[i].content);
    char mode[16];
    // Printed in octal because the script parses the mode with int(mode, 8); 0755 becomes "755".
    std::snprintf(mode, sizeof(mode), "%o", entries[i].mode);
    // Six values, in the order the script unpacks each rest[i:i + 6] slice.
    arguments.insert(arguments.end(), {entries[i].name, source, mode, entries[i].stored ? "stored" : "deflated",
                                       entries[i].link ? "link" : "file", entries[i].gbkName ? "gbk" : "utf8"});
  }
  std::vector<char*> argv;
  // The pointers point into `arguments`, which must stay unchanged until the spawn returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int status = -1;
  // The checks short-circuit, so waitpid runs only after a successful spawn; a child killed by a
  // signal or exiting non-zero also counts as failure.
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "python3 could not write " << path;
    return false;
  }
  return true;
}

std::string Damaged(const std::string& archive, const PackageEntry& entry) {
  std::string bytes = ReadFile(archive);
  // Finds the first occurrence only; a deflated entry's content is normally not in the bytes
  // verbatim, which gives the empty result.
  const size_t at = bytes.find(entry.content);
  if (entry.content.empty() || at == std::string::npos) return {};
  // For the 9-byte "map data\n" this flips byte 4 of the match; the archive's length is unchanged.
  char& middle = bytes[at + entry.content.size() / 2];
  middle = static_cast<char>(middle ^ 0x5a);
  return bytes;
}

}  // namespace orrin::test
