/*
 * Collects the distinct fonts declared by all of a skin's layout files. A skin with a package path
 * reads them from the package; otherwise it walks its folder recursively. Each file whose name
 * ends in ".xml" is parsed, and every Font child of its Window element becomes a FontInfo.
 * Unreadable or malformed files are skipped, and any failure returns the fonts gathered so far,
 * possibly none.
 */
#include "kit/SkinFonts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "base/Text.h"
#include "kit/SkinPackage.h"

namespace orrin::kit {

namespace {

// Case-sensitive and longer than the suffix: "a.xml" matches, while ".xml" and "A.XML" do not.
bool IsLayoutName(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0; }

void AddFontsOf(const std::string& xml, std::vector<FontInfo>& fonts) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size())) {
    return;
  }
  // Only Font elements directly under the root Window element count.
  for (const pugi::xml_node element : document.child("Window").children("Font")) {
    FontInfo font;
    font.name = base::Utf8ToWide(element.attribute("name").as_string());
    font.size = element.attribute("size").as_int(12);
    font.bold = element.attribute("bold").as_bool();
    font.italic = element.attribute("italic").as_bool();
    font.underline = element.attribute("underline").as_bool();
    // Sizes of zero or below are dropped, and an equal font is kept once, at its first position.
    if (font.size > 0 && std::find(fonts.begin(), fonts.end(), font) == fonts.end()) {
      fonts.push_back(std::move(font));
    }
  }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<FontInfo> SkinFonts(const SkinSource& skin) {
  std::vector<FontInfo> fonts;
  // A package path takes precedence: when the package cannot be opened, the folder is not
  // searched.
  if (!skin.packagePath.empty()) {
    const auto package = SkinPackage::Open(skin.packagePath);
    if (!package) {
      return fonts;
    }
    for (const std::string& name : package->EntryNames()) {
      if (IsLayoutName(name)) {
        if (const auto xml = package->Read(name)) {
          AddFontsOf(*xml, fonts);
        }
      }
    }
    return fonts;
  }
  if (skin.folder.empty()) {
    return fonts;
  }
  std::error_code error;
  // The error_code overloads end the walk on a failure instead of throwing, keeping the fonts
  // found so far.
  for (std::filesystem::recursive_directory_iterator it(skin.folder, error), end; !error && it != end;
       it.increment(error)) {
    // Only the file name is tested, so a folder named like a layout file does not count.
    if (it->is_regular_file(error) && IsLayoutName(it->path().filename().string())) {
      if (const auto xml = ReadWholeFile(it->path())) {
        AddFontsOf(*xml, fonts);
      }
    }
  }
  return fonts;
}

}  // namespace orrin::kit
