#pragma once
// The SDK library loaded at run time, with its entry points resolved by name. Required entry points
// must all be present for a load to succeed; OpenDownloaderLoginPage, OpenLogoutPage and
// SetSDKLogEnable are optional (null when absent). On a failed load nothing stays loaded.
//
// A loaded library is never unloaded: its download worker may still run when the page call has
// returned, and its code must stay mapped until the process ends.

#include <string>

#include "OrrinGameSDKExports.h"

namespace orrin::launcher {

struct SdkModule : OrrinSdkExports {
  void* handle = nullptr;

  // Loads the library at `path` and resolves the entry points. False (the reason on standard
  // error) when it cannot be loaded or a required entry point is missing.
  bool Load(const std::string& path);
};

}  // namespace orrin::launcher
