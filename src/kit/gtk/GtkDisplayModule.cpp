#include "kit/gtk/GtkDisplayModule.h"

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
    // Once GTK has started, the display thread readies GTK's widgets, in the fields' font (the
    // layouts' default, the first they declare), while this thread readies the painter's fonts.
    const FontInfo entryFont = fonts.empty() ? FontInfo{} : fonts.front();
    if (GtkDisplay::Open([entryFont] { WarmPeerWidgets(entryFont); }) == nullptr) {
      return false;  // said by Open; windows stay headless
    }
    WarmFonts(fonts);
    return true;
  }
};

}  // namespace

IDisplayModule& GtkDisplayModule() {
  static GtkDisplayProvider provider;
  return provider;
}

}  // namespace orrin::kit::gtk
