#include "kit/gtk/GtkDisplayModule.h"

#include <system_error>
#include <thread>

#include "kit/gtk/CairoPainter.h"
#include "kit/gtk/GtkBackend.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WindowPeer.h"

namespace orrin::kit::gtk {

namespace {

class GtkDisplayProvider final : public IDisplayModule {
 public:
  std::unique_ptr<IBackend> CreateBackend() override {
    GtkDisplay* display = GtkDisplay::Open();
    if (display == nullptr) {
      return nullptr;
    }
    return std::make_unique<GtkBackend>(*display);
  }

  bool WarmUp(std::span<const FontInfo> fonts) override {
    // The fonts need no display: they are readied on a thread of their own while GTK starts, and
    // the display thread then readies GTK's widgets.
    std::thread fontWarmer;
    try {
      fontWarmer = std::thread([fonts] { WarmFonts(fonts); });
    } catch (const std::system_error&) {
      // No thread to spare: the fonts are readied after GTK's start.
    }
    GtkDisplay* display = GtkDisplay::Open();
    if (display != nullptr) {
      display->Post(&WarmPeerWidgets);
    }
    if (fontWarmer.joinable()) {
      fontWarmer.join();
    } else if (display != nullptr) {
      WarmFonts(fonts);
    }
    return display != nullptr;  // without a display, said by Open; windows stay headless
  }
};

}  // namespace

IDisplayModule& GtkDisplayModule() {
  static GtkDisplayProvider provider;
  return provider;
}

}  // namespace orrin::kit::gtk
