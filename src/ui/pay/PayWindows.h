#pragma once
// Adds the payment window (PayWindow) to the factory table. The library calls it once at
// start-up, before any flow runs.

namespace orrin::ui {

void RegisterPayWindows();

}  // namespace orrin::ui
