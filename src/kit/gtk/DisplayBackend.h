#pragma once
// The display backend as the rest of the library names it: GTK 3, in the display module
// (DisplayModule.h) or linked into the program. Nothing here needs GTK's headers.

#include <string_view>

namespace orrin::kit::gtk {

inline constexpr std::string_view kGtkBackendName = "gtk";

// Adds "gtk" to the kit's backends (Backend.h): the automatic choice where a display is named.
// Its factory gets the display (DisplayModule()) when the first window needs a backend; without
// the module the kit stays headless. Call before the first window is made; calling again changes
// nothing.
void RegisterGtkBackend();

}  // namespace orrin::kit::gtk
