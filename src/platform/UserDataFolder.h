#pragma once
// The library's own folder among the user's data ("$XDG_DATA_HOME/OrrinGameSDK", else
// "$HOME/.local/share/OrrinGameSDK"), for what must survive restarts and belongs to this user
// alone (the token cache's key pair). Safe to call from any thread; must not race with changes of
// the environment.

#include <string>

namespace orrin::platform {

// The folder without a trailing '/'; empty when neither XDG_DATA_HOME nor HOME names an absolute
// folder (a relative XDG_DATA_HOME is ignored, as the XDG rules say).
[[nodiscard]] std::string UserDataFolder();

// Makes `folder` a folder only its owner can enter: created with its missing parents (each 0700)
// when absent, its mode narrowed to 0700 when it exists with a wider one. False (errno says why)
// when it is not a folder afterwards, when a link stands at its name (ELOOP) or it belongs to
// another user (EPERM), both left untouched, or when its mode cannot be narrowed.
[[nodiscard]] bool EnsurePrivateFolder(const std::string& folder);

}  // namespace orrin::platform
