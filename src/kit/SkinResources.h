#pragma once
// Where the window kit finds its layouts and images: a resource folder, or a ZIP skin package
// ("GameSdk.ui"). The SDK manager sets one of them during initialisation; the windows read them.
// Process-wide and guarded by a mutex, since flows on different threads read it.

#include <string>

namespace orrin::kit {

struct SkinSource {
  std::string folder;       // with a trailing '/', empty when a package is used
  std::string packagePath;  // the ZIP package, empty when a folder is used
};

// Remembers the module whose resources the kit uses (the SDK library).
void SetResourceModule(const void* module);
[[nodiscard]] const void* ResourceModule();

void SetResourceFolder(const std::string& folder);
void SetResourcePackage(const std::string& packagePath);
[[nodiscard]] SkinSource CurrentSkinSource();

}  // namespace orrin::kit
