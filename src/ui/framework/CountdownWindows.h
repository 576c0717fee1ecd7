#pragma once
// Where the deletion countdown's notices go: each tick to the countdown dialog, the completion to
// the dialog when it is up, else to the flow's background window, which then shows the completion.
// The library installs it as the session's countdown listener at start (sdk::WireLayers).
//
// Threading: called on the countdown's thread; it only posts to windows it finds in FlowWindows.

#include "session/DeleteCountdown.h"

namespace orrin::ui {

void NotifyCountdownWindows(session::CountdownNotice notice);

}  // namespace orrin::ui
