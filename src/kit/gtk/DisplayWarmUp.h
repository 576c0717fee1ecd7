#pragma once
// Makes the display ready before the first window: on a thread of its own it loads the display
// module (DisplayModule.h) and opens the display (GTK's start on the display thread, which then
// builds and drops an unseen window with an entry, so that GTK's theme, input method, cursors and
// fonts are loaded); then, while the display thread does that, it lays out a sample text in each
// font the skin's layouts declare (SkinFonts.h) through the painter's own path. The module's load,
// GTK's first-window costs and the font look-ups are so done, or under way, when a window opens.
// The fonts wait for GTK's start, which is on the way to the first window, rather than slow it.
//
// The caller goes on at once and releasing the SDK does not wait for it; only the
// process's exit waits for it, a few seconds at most, so that GTK's start is not cut by the exit
// handlers of the libraries under it. A window made meanwhile waits for the one load of the module
// and the one start of the display, never for the fonts. Started at most once per process.
//
// Threading: any thread.

#include "kit/SkinResources.h"

namespace orrin::kit::gtk {

// Starts the warm-up for the skin at `skin` unless one was started before.
void StartDisplayWarmUp(SkinSource skin);

}  // namespace orrin::kit::gtk
