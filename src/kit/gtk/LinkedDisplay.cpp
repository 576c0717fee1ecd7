// The display of a program linked with the GTK backend itself (the tests): no module to load.

#include "kit/gtk/DisplayModule.h"
#include "kit/gtk/GtkDisplayModule.h"

namespace orrin::kit::gtk {

IDisplayModule* DisplayModule() { return &GtkDisplayModule(); }

}  // namespace orrin::kit::gtk
