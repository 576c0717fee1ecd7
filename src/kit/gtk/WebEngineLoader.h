#pragma once
// The library's side of the web engine module (WebEngineModule.h): the host it lends the engine
// (the library's log, the display thread, the windows' child layers, the extra CA file) and the one
// load of the module, made when the first browser control on the display needs an engine.
//
// Threading: any thread. The load happens once; a thread that asks while another loads waits for
// that load.

#include "kit/gtk/WebEngineModule.h"

namespace orrin::kit::gtk {

// The host the library hands the web engine; lives as long as the process.
[[nodiscard]] IWebEngineHost& LibraryWebEngineHost();

// The engine of the module beside the library, loaded on the first call; null when it could not be
// loaded (said once in an ERROR log line; the caller falls back to showing no page view).
[[nodiscard]] IWebEngine* LoadedWebEngine();

}  // namespace orrin::kit::gtk
