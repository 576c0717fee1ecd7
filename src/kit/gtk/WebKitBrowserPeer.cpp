#include "kit/gtk/WebKitBrowserPeer.h"

namespace orrin::kit::gtk {

// The display backend without a web engine of its own: it falls back to the headless engine.
std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser&) { return nullptr; }

}  // namespace orrin::kit::gtk
