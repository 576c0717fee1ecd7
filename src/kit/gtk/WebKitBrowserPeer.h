#pragma once
// The engine behind a browser control on the display backend: a WebKitGTK view in the window's
// child layer (GtkChildLayer.h), made by the web engine module (WebEngineLoader.h), which the
// first call loads.

#include <memory>

#include "kit/IBrowserPeer.h"

namespace orrin::kit {
class Browser;
}

namespace orrin::kit::gtk {

// The engine of `control`; the display backend makes one per browser control. Null without a
// display or when the web engine module could not be loaded. Window thread.
[[nodiscard]] std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser& control);

}  // namespace orrin::kit::gtk
