/*
 * Gathers what the launcher hands to the SDK and writes it into an SdkInitConfig record of UTF-16
 * fields: its own folder from /proc/self/exe, the [Login] values of GameConfig.ini through the
 * profile reader, and a machine id. One small UTF-8 decoder serves both Utf16Length and
 * CopyToField, so RecordPathsFit measures a path exactly as CopyToField would write it. That lets
 * the caller check the fit before choosing the path prefix it passes to BuildInitConfig.
 */
#include "launcher/LauncherSettings.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/ProfileFile.h"

namespace orrin::launcher {

namespace {

// Both names are appended to a folder ending in '/', or to an empty prefix for paths relative to
// the program folder.
constexpr const char* kSkinPackageFile = "GameSdk.ui";
constexpr const char* kSettingsFile = "Config.ini";

// Strips spaces, tabs, CR and LF from both ends; an all-blank line gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Decodes one UTF-8 character at `position`; nothing valid gives U+FFFD and one byte.
char32_t NextCharacter(const std::string& text, size_t& position) {
  // Requires position < text.size(); the lead byte is always consumed, even when the result is
  // U+FFFD.
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) {
    return lead;
  }
  // The lead's high bits give the number of continuation bytes: for example, 0xE4 gives 2. A stray
  // continuation byte (0x80–0xBF) gives -1.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || position + static_cast<size_t>(extra) > text.size()) {
    return 0xFFFD;
  }
  // The mask keeps the lead's payload bits. For "é" (C3 A9), extra is 1, the mask is 0x1F and
  // value is 0x03; the loop then makes (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[position]);
    // A byte that is not a continuation is left unconsumed, so the next call decodes it as a
    // character of its own.
    if ((next & 0xC0) != 0x80) {
      return 0xFFFD;
    }
    value = (value << 6) | (next & 0x3F);
    ++position;
  }
  return value > 0x10FFFF ? 0xFFFD : value;
}

// The UTF-16 code units `text` takes in a record field.
size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t position = 0; position < text.size();) {
    // Characters above U+FFFF take a surrogate pair, so they count 2, exactly as CopyToField
    // writes them.
    units += NextCharacter(text, position) > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace

std::string ProgramFolder() {
  std::array<char, PATH_MAX> path{};
  // readlink does not add a terminator, so only `length` bytes are taken.
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) {
    return {};
  }
  const std::string executable(path.data(), static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  // For example, "/opt/game/OrrinDownLoad" gives "/opt/game/".
  return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

std::string ReadProfileValue(const std::string& path, const std::string& section, const std::string& key) {
  // The library reads the same file with the same reader, so both see the same values.
  return platform::ReadProfileString(path, section, key);
}

std::string MachineId(const std::string& machineIdFile) {
  std::ifstream file(machineIdFile);
  std::string line;
  if (std::getline(file, line)) {
    line = Trim(line);
    if (!line.empty()) {
      return line;
    }
  }
  // With no usable id file, the id comes from the low 32 bits of the steady clock's millisecond
  // count: 0x123456789 gives "FALLBACK-23456789".
  const auto ticks =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "FALLBACK-%08X", static_cast<unsigned>(ticks & 0xFFFFFFFF));
  return text.data();
}

void CopyToField(const std::string& text, char16_t* field, size_t capacity) {
  if (capacity == 0) {
    return;
  }
  size_t written = 0;
  for (size_t position = 0; position < text.size();) {
    const char32_t character = NextCharacter(text, position);
    const size_t units = character > 0xFFFF ? 2 : 1;
    // One unit is always kept for the terminating 0. With capacity 4, "a😀b" writes 'a' and the
    // pair (3 units) and then stops before 'b'.
    if (written + units > capacity - 1) {
      break;
    }
    if (units == 2) {
      const char32_t value = character - 0x10000;
      // The pair is built from the offset above 0x10000: U+1F600 gives 0xF600, so the units are
      // 0xD83D and 0xDE00.
      field[written++] = static_cast<char16_t>(0xD800 + (value >> 10));
      field[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      field[written++] = static_cast<char16_t>(character);
    }
  }
  field[written] = 0;
}

bool RecordPathsFit(const std::string& folder) {
  // The record is built only to read its field sizes. The test is '<' because CopyToField needs
  // one unit for the terminator.
  const SdkInitConfig config{};
  return Utf16Length(folder + kSkinPackageFile) < std::size(config.uiResourcePath) &&
         Utf16Length(folder + kSettingsFile) < std::size(config.configPath);
}

void BuildInitConfig(const std::string& folder, const std::string& pathFolder, QVRGameSDK::IQvrSdkListener* listener,
                     const std::string& machineId, SdkInitConfig& config) {
  // Zeroing first leaves every field that is not set here empty, with no leftover data.
  std::memset(&config, 0, sizeof(config));
  // The settings file is always read from `folder`, even when the record's paths use an empty
  // `pathFolder`.
  const std::string settings = folder + "GameConfig.ini";
  config.listener = listener;
  CopyToField(ReadProfileValue(settings, "Login", "GameId"), config.GameId, std::size(config.GameId));
  CopyToField(ReadProfileValue(settings, "Login", "PackageName"), config.PackageName, std::size(config.PackageName));
  CopyToField(machineId, config.machineId, std::size(config.machineId));
  // Texts longer than a field are cut at a whole character by CopyToField, for the [Login] values
  // as for the paths.
  CopyToField(pathFolder + kSkinPackageFile, config.uiResourcePath, std::size(config.uiResourcePath));
  CopyToField(pathFolder + kSettingsFile, config.configPath, std::size(config.configPath));
  CopyToField(ReadProfileValue(settings, "Login", "UrlRoot"), config.UrlRoot, std::size(config.UrlRoot));
}

}  // namespace orrin::launcher
