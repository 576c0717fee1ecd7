// What only programs linked with the GTK backend itself use: the display tests reach the active
// backend and draw windows as the display would.

#include "kit/gtk/GtkBackend.h"

#include "kit/Backend.h"
#include "kit/PaintContext.h"
#include "kit/PaintManager.h"
#include "kit/WindowApi.h"

namespace orrin::kit::gtk {

GtkBackend* ActiveGtkBackend() { return dynamic_cast<GtkBackend*>(&ActiveBackend()); }

SurfacePtr RenderWindow(HWND window, int scale) {
  PaintManager* manager = GetWindowPaintManager(window);
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return nullptr;
  }
  if (manager->IsUpdateNeeded()) {
    manager->UpdateLayout();
  }
  RECT client{};
  GetClientRect(window, &client);
  SurfacePtr result;
  {
    CairoPainter painter(MakeFrame(Width(client), Height(client), scale),
                         [&result](SurfacePtr frame) { result = std::move(frame); });
    PaintContext context(painter, *manager);
    manager->GetRoot()->Paint(context);
  }
  return result;
}

}  // namespace orrin::kit::gtk
