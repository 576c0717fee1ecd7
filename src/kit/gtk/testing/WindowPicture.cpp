/*
 * Looks up the window's paint manager, runs any pending layout, then paints the root control into
 * a frame sized to the client area at the given scale and returns that frame.
 */
#include "kit/gtk/testing/WindowPicture.h"

#include "kit/PaintContext.h"
#include "kit/PaintManager.h"
#include "kit/WindowApi.h"

namespace orrin::kit::gtk {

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
    // The painter hands its finished frame to the callback, which stores it in `result`; the inner
    // block ends the painter's life before `result` is returned, and `result` stays null unless
    // the callback was given a frame.
    CairoPainter painter(MakeFrame(Width(client), Height(client), scale),
                         [&result](SurfacePtr frame) { result = std::move(frame); });
    PaintContext context(painter, *manager);
    manager->GetRoot()->Paint(context);
  }
  return result;
}

}  // namespace orrin::kit::gtk
