#pragma once
// Inside the display module: the host its kit calls go to (DisplayHostCalls.cpp).

#include "kit/gtk/DisplayModule.h"

namespace orrin::kit::gtk {

// Called once by the module's entry, before the library gets the module.
void UseDisplayHost(IDisplayHost& host);

}  // namespace orrin::kit::gtk
