// Stands in for the display backend's child layers until the backend's windows exist: no window
// has a layer yet, so web views wait unplaced.
#include "kit/gtk/GtkChildLayer.h"

namespace orrin::kit::gtk {

GtkFixed* ChildLayerOf(HWND /*window*/) { return nullptr; }

}  // namespace orrin::kit::gtk
