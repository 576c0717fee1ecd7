/*
 * Gives a browser control its engine. The display and the control's site are checked before
 * LoadedWebEngine, so a control that has neither never causes the module to load.
 */
#include "kit/gtk/WebKitBrowserPeer.h"

#include "kit/Browser.h"
#include "kit/BrowserSite.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WebEngineLoader.h"

namespace orrin::kit::gtk {

std::unique_ptr<IBrowserPeer> CreateWebKitBrowserPeer(Browser& control) {
  GtkDisplay* display = GtkDisplay::Open();
  auto site = control.GetSite();
  if (display == nullptr || !site) {
    return nullptr;
  }
  IWebEngine* engine = LoadedWebEngine();
  if (engine == nullptr) {
    return nullptr;
  }
  return engine->CreatePeer(std::move(site));
}

}  // namespace orrin::kit::gtk
