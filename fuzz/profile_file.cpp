// Settings files ("GameConfig.ini", "Config.ini", "DownLoad.ini") as the profile functions read
// them: the whole input is the file. Every read of the keys the SDK reads must work, and writing
// a key into the file must read back the value written and keep the file readable.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/ProfileFile.h"

namespace {

struct Key {
  const char* section;
  const char* key;
};

constexpr std::array<Key, 6> kKeys = {{
    {"USER_INFO", "token"},
    {"user_info", "TOKEN"},
    {"GameConfig", "game_id"},
    {"Server", "url"},
    {"DownLoad", "path"},
    {"", ""},
}};

// One file in a folder of its own, in memory where the machine has a tmpfs, removed at exit.
const std::string& ProfilePath() {
  static const std::string path = [] {
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/orrin-fuzz-XXXXXX" : "/tmp/orrin-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    static std::string removeFolder;
    removeFolder = folder;
    std::atexit([] {
      std::remove((removeFolder + "/Config.ini").c_str());
      std::remove((removeFolder + "/Config.ini.tmp").c_str());
      rmdir(removeFolder.c_str());
    });
    return folder + "/Config.ini";
  }();
  return path;
}

void WriteFile(const std::string& path, std::string_view content) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ORRIN_FUZZ_CHECK(file != nullptr);
  ORRIN_FUZZ_CHECK(std::fwrite(content.data(), 1, content.size(), file) == content.size());
  ORRIN_FUZZ_CHECK(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ProfilePath();
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const Key& key : kKeys) {
    (void)orrin::platform::ReadProfileString(path, key.section, key.key);
  }
  // The token cache's write: the value must come back, and another write must still work on the
  // file the first one produced.
  const std::string value = "dGhlIHRva2VuIGNhY2hl+/=";
  if (orrin::platform::WriteProfileString(path, "USER_INFO", "token", value, orrin::platform::FileAccess::Private)) {
    ORRIN_FUZZ_CHECK(orrin::platform::ReadProfileString(path, "USER_INFO", "token") == value);
    ORRIN_FUZZ_CHECK(orrin::platform::WriteProfileString(path, "user_info", "other", "1"));
    ORRIN_FUZZ_CHECK(orrin::platform::ReadProfileString(path, "USER_INFO", "token") == value);
  }
  return 0;
}
