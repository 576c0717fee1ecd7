#pragma once
// The backend the kit uses, chosen at run time: by SelectBackend, else by the environment
// variable ORRIN_UI_BACKEND, else a registered display backend when a display is named (DISPLAY
// or WAYLAND_DISPLAY), else "headless".
//
// "headless" is always there. A display backend lives in a library of its own (so that only
// programs that may show windows link a toolkit) and joins with RegisterBackend before the first
// window is made.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/IBackend.h"

namespace orrin::kit {

// The active backend, made on first use. Any thread.
[[nodiscard]] IBackend& ActiveBackend();

// Makes a backend; null when it cannot run here (no display could be opened, for example).
using BackendFactory = std::function<std::unique_ptr<IBackend>()>;

// Adds a backend by name (a later registration of the same name replaces the factory). A backend
// that needs a display is the automatic choice when a display is named. Any thread.
void RegisterBackend(std::string name, BackendFactory factory, bool needsDisplay);

// The name of the backend ActiveBackend would make if it were asked now; the active one's name once
// there is one. Lets a caller prepare that backend ahead of the first window. Any thread.
[[nodiscard]] std::string UpcomingBackendName();

// Whether DISPLAY or WAYLAND_DISPLAY names a display.
[[nodiscard]] bool DisplayNamed();

// Makes the backend called `name` the active one. Refused (false) for an unknown name and while
// any window exists, since windows keep peers of the backend that made them.
[[nodiscard]] bool SelectBackend(std::string_view name);

}  // namespace orrin::kit
