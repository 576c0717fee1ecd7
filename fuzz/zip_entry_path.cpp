// Entry names of the downloaded game package, as the extraction turns them into paths below the
// game folder. The property that matters: whatever the name, the path written to stays inside the
// destination folder, as the file system will read it (a C string, separators '/'). The same bytes
// also serve as a name to decode (the result is UTF-8, and UTF-8 stays as it is) and, split at the
// first '|', as a link and its target (an accepted target never climbs above the destination).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "download/EntryNameText.h"
#include "download/ZipEntryPath.h"

namespace {

void CheckDecodedName(const std::string& raw) {
  const std::optional<std::string> decoded = orrin::download::EntryNameToUtf8(raw);
  if (orrin::download::IsValidUtf8(raw)) {
    ORRIN_FUZZ_CHECK(decoded && *decoded == raw);
  }
  ORRIN_FUZZ_CHECK(!decoded || orrin::download::IsValidUtf8(*decoded));
}

// Resolves `target` from the link's folder as the system would if every plain name in it were a
// link to the destination itself (the highest place a link of the package may lead): the number of
// folders between the place reached and the destination never goes below zero.
void CheckLinkTarget(const std::string& input) {
  const size_t bar = input.find('|');
  if (bar == std::string::npos) {
    return;
  }
  const std::optional<orrin::download::EntryPath> link = orrin::download::SafeEntryPath(input.substr(0, bar));
  const std::string target = input.substr(bar + 1);
  if (!link || !orrin::download::LinkStaysInside(*link, target)) {
    return;
  }
  ORRIN_FUZZ_CHECK(!target.empty() && target.front() != '/' && target.find('\0') == std::string::npos);
  long depth = static_cast<long>(std::count(link->relative.begin(), link->relative.end(), '/'));
  std::string_view rest = target;
  while (!rest.empty()) {
    const size_t separator = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    if (component == "..") {
      ORRIN_FUZZ_CHECK(--depth >= 0);
    } else if (!component.empty() && component != ".") {
      depth = 0;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  CheckDecodedName(name);
  CheckLinkTarget(name);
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
