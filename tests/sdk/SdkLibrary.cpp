/*
 * Copies the built SDK library into the object's own temporary folder, loads it with dlopen and
 * fills the export table through dlsym. The handle is closed on destruction, and the log files
 * written beside the copy are gathered by their name prefix.
 */
#include "sdk/SdkLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace orrin::test {

SdkLibrary::SdkLibrary() {
  std::filesystem::copy_file(ORRIN_SDK_LIBRARY, LibraryPath());
  handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    return;
  }
  OrrinResolveSdkExports(*this, [this](const char* name) { return Symbol(name); });
}

SdkLibrary::~SdkLibrary() {
  if (handle_ != nullptr) {
    dlclose(handle_);
  }
}

void* SdkLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string SdkLibrary::LogText() const {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    if (entry.path().filename().string().starts_with("OrrinGameSDK_")) {
      text += ReadFile(entry.path().string());
    }
  }
  return text;
}

}  // namespace orrin::test
