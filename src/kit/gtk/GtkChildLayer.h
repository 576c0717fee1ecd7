#pragma once
// Native children of a kit window on the display backend (text entries over rich edits, web views
// over browser controls) live in one GtkFixed per window, placed at the window's client
// coordinates in device-independent pixels.

#include <gtk/gtk.h>

#include "kit/WindowTypes.h"

namespace orrin::kit::gtk {

// The layer of `window`'s native children; null when the window has no display peer (not yet
// created, already destroyed, or made on another backend). Display thread only.
[[nodiscard]] GtkFixed* ChildLayerOf(HWND window);

}  // namespace orrin::kit::gtk
