#pragma once
// The display of this process as a display module (DisplayModule.h): the GTK backend on the one
// display thread, and the painter's fonts. The same object serves the module's entry and programs
// linked with the backend. Any thread.

#include "kit/gtk/DisplayModule.h"

namespace orrin::kit::gtk {

[[nodiscard]] IDisplayModule& GtkDisplayModule();

}  // namespace orrin::kit::gtk
