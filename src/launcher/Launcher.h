#pragma once
// The launcher's run: one instance, the game not already running from this folder, the SDK
// library loaded from the launcher's folder, the SDK created with the folder's settings, and the
// downloader login page opened synchronously. Returns the exit code: 0 for a normal end, a second
// instance or a running game; 1 when the library cannot be loaded or the SDK does not initialise.

namespace orrin::launcher {

// The library's file name beside the launcher.
inline constexpr const char* kLibraryFile = "libOrrinGameSDK64.so";

int RunLauncher();

}  // namespace orrin::launcher
