#pragma once
// The engine behind a browser control on the display backend: a WebKitGTK view in the window's
// child layer (GtkChildLayer.h).

#include <memory>

#include "kit/IBrowserPeer.h"

namespace orrin::kit {
class Browser;
}

namespace orrin::kit::gtk {

// The engine of `control`; the display backend makes one per browser control. Window thread.
[[nodiscard]] std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser& control);

}  // namespace orrin::kit::gtk
