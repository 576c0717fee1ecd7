/*
 * Resolves a window's skin folder into a SkinLocation and reads files relative to it, from disk or
 * through a cached SkinPackage. Paths are normalised to '/' first, so package entry names and disk
 * paths join as written. An absolute file name bypasses the location entirely.
 */
#include "kit/SkinReader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/Text.h"
#include "kit/SkinPackage.h"
#include "kit/SkinResources.h"

namespace orrin::kit {

namespace {

// Only replaces backslashes; "..", doubled slashes and case are left as they are.
std::string Normalized(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string WithSlash(std::string folder) {
  // An empty folder stays empty, so an unset folder never becomes "/", which would read as the
  // file-system root.
  if (!folder.empty() && folder.back() != '/') {
    folder.push_back('/');
  }
  return folder;
}

std::optional<std::string> ReadFromDisk(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error != nullptr) {
      *error = "file " + path + " cannot be read";
    }
    return std::nullopt;
  }
  std::ostringstream content;
  // Only a failed open is reported; the read after it is not checked.
  content << file.rdbuf();
  return std::move(content).str();
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) {
    *error = std::move(text);
  }
}

}  // namespace

SkinLocation ResolveSkinLocation(std::wstring_view skinFolder) {
  const std::string folder = Normalized(base::WideToUtf8(skinFolder));
  // An absolute skin folder stands alone, with no package and no sub-folder.
  if (folder.starts_with('/')) {
    return SkinLocation{WithSlash(folder), {}, {}};
  }
  const SkinSource source = CurrentSkinSource();
  SkinLocation location{WithSlash(Normalized(source.folder)), source.packagePath, WithSlash(folder)};
  if (!location.packagePath.empty()) {
    // With a package set, the folder is cleared so that ReadSkinFile reads through the package.
    // For example, L"login" with a package gives {"", package, "login/"}, while an empty
    // skinFolder gives an empty subFolder.
    location.folder.clear();
  }
  return location;
}

std::optional<std::string> ReadSkinFile(const SkinLocation& location, std::string_view name, std::string* error) {
  const std::string file = Normalized(name);
  if (file.starts_with('/')) {
    return ReadFromDisk(file, error);
  }
  // For example, subFolder "login/" and name "bg.png" give the entry or relative path
  // "login/bg.png".
  const std::string relative = location.subFolder + file;
  if (!location.packagePath.empty()) {
    // Open is cached, so the package file is read again only after it changes on disk.
    const auto package = SkinPackage::Open(location.packagePath, error);
    if (!package) {
      return std::nullopt;
    }
    auto content = package->Read(relative);
    if (!content) {
      SetError(error, "\"" + relative + "\" is not in skin package " + location.packagePath);
    }
    return content;
  }
  if (location.folder.empty()) {
    SetError(error, "no skin folder or package is set for \"" + relative + "\"");
    return std::nullopt;
  }
  return ReadFromDisk(location.folder + relative, error);
}

std::string DescribeSkinLocation(const SkinLocation& location) {
  if (!location.packagePath.empty()) {
    return "package " + location.packagePath + (location.subFolder.empty() ? "" : " (" + location.subFolder + ")");
  }
  return "folder " + location.folder + location.subFolder;
}

}  // namespace orrin::kit
