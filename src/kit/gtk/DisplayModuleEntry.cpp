// The entry of the display module: the GTK backend, its display thread and painter, and the web
// engine's loader. The only symbol the module shows; the kit it serves is the library's, reached
// through the host (DisplayHostCalls.cpp).

#include "kit/gtk/DisplayHostCalls.h"
#include "kit/gtk/DisplayModule.h"
#include "kit/gtk/GtkDisplayModule.h"

extern "C" __attribute__((visibility("default"))) orrin::kit::gtk::IDisplayModule* OrrinDisplayOpen(
    int version, orrin::kit::gtk::IDisplayHost* host) {
  if (version != orrin::kit::gtk::kDisplayInterfaceVersion || host == nullptr) {
    return nullptr;
  }
  // The library opens the module once and never closes it.
  orrin::kit::gtk::UseDisplayHost(*host);
  return &orrin::kit::gtk::GtkDisplayModule();
}
