/*
 * Registers the "gtk" backend with the kit; its factory asks the display module for a backend and
 * yields null when no module is available.
 */
#include "kit/gtk/DisplayBackend.h"

#include <memory>
#include <string>

#include "kit/Backend.h"
#include "kit/gtk/DisplayModule.h"

namespace orrin::kit::gtk {

void RegisterGtkBackend() {
  RegisterBackend(
      std::string(kGtkBackendName),
      []() -> std::unique_ptr<IBackend> {
        IDisplayModule* display = DisplayModule();
        return display != nullptr ? display->CreateBackend() : nullptr;
      },
      true);
}

}  // namespace orrin::kit::gtk
