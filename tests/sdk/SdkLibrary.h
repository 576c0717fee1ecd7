#pragma once
// The built libOrrinGameSDK64.so, copied into a private folder and loaded with dlopen as a game
// loads it, with its exports resolved by name (null where the library lacks one). The copy keeps
// each test's log file apart.

#include <string>

#include "OrrinGameSDKExports.h"
#include "support/TempDir.h"

namespace orrin::test {

class SdkLibrary : public OrrinSdkExports {
 public:
  SdkLibrary();
  ~SdkLibrary();
  SdkLibrary(const SdkLibrary&) = delete;
  SdkLibrary& operator=(const SdkLibrary&) = delete;

  [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
  [[nodiscard]] std::string Folder() const { return folder_.Path(); }
  [[nodiscard]] std::string LibraryPath() const { return folder_.File("libOrrinGameSDK64.so"); }
  // The content of today's log file in the library's folder.
  [[nodiscard]] std::string LogText() const;
  // Looks a symbol up in the loaded library.
  [[nodiscard]] void* Symbol(const char* name) const;

 private:
  TempDir folder_;
  void* handle_ = nullptr;
};

}  // namespace orrin::test
