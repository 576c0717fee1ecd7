#include "kit/gtk/WebKitBrowserPeer.h"

namespace orrin::kit::gtk {

// Without a web engine built in, a browser control on the display backend loads nothing.
std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser&) { return nullptr; }

}  // namespace orrin::kit::gtk
