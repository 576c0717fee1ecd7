// Entry names of the downloaded game package, as the extraction turns them into paths below the
// game folder. The property that matters: whatever the name, the path written to stays inside the
// destination folder, as the file system will read it (a C string, separators '/').

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "download/ZipEntryPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::optional<orrin::download::EntryPath> path = orrin::download::SafeEntryPath(name);
  if (!path) {
    return 0;
  }
  // The extraction opens destination + relative; the system reads that up to its first NUL.
  const std::string_view relative(path->relative.c_str());
  ORRIN_FUZZ_CHECK(path->directory || !relative.empty());
  ORRIN_FUZZ_CHECK(relative.empty() || relative.front() != '/');
  ORRIN_FUZZ_CHECK(relative.find('\\') == std::string_view::npos);
  std::string_view rest = relative;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // No component climbs out of, or stands still in, the folder below it.
    ORRIN_FUZZ_CHECK(component != ".." && component != "." && !component.empty());
  }
  // A file entry never names the destination folder itself.
  ORRIN_FUZZ_CHECK(path->directory || !relative.empty());
  return 0;
}
