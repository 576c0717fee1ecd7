#include "kit/gtk/WebKitBrowserPeer.h"

#include "kit/Browser.h"
#include "kit/BrowserSite.h"
#include "kit/gtk/GtkChildLayer.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WebKitPeer.h"

namespace orrin::kit::gtk {

std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser& control) {
  GtkDisplay* display = GtkDisplay::Open();
  const auto site = control.GetSite();
  if (display == nullptr || !site) {
    return nullptr;
  }
  const HWND window = site->Window();
  return std::make_unique<WebKitPeer>(control, *display, [window] { return ChildLayerOf(window); });
}

}  // namespace orrin::kit::gtk
