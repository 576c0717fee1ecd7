#pragma once
// Reading layout and image files from where the skin is: the kit's resource folder or its ZIP skin
// package (SkinResources.h), or a folder a window names itself. Both give the same bytes for the
// same relative name. An absolute name ("/home/.../VerifyCode.png") is always read from the file
// system. Names use '/' ('\' is accepted and turned into '/'). Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace orrin::kit {

struct SkinLocation {
  std::string folder;       // a folder with a trailing '/', or empty
  std::string packagePath;  // a ZIP skin package, or empty
  std::string subFolder;    // inside either, with a trailing '/', or empty
  bool operator==(const SkinLocation&) const = default;
};

// Where a window's files are: `skinFolder` empty means the kit's current resource folder or
// package; an absolute folder is used as it is; a relative one is a sub-folder of the current
// resource folder or package.
[[nodiscard]] SkinLocation ResolveSkinLocation(std::wstring_view skinFolder);

// The content of file `name` at `location`; nothing, with the reason in `error`, when it cannot be
// read.
[[nodiscard]] std::optional<std::string> ReadSkinFile(const SkinLocation& location, std::string_view name,
                                                      std::string* error = nullptr);

// "folder /x/skin/" or "package /x/GameSdk.ui", for messages.
[[nodiscard]] std::string DescribeSkinLocation(const SkinLocation& location);

}  // namespace orrin::kit
