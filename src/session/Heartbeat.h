#pragma once
// The heartbeat thread that keeps a login alive and enforces the play time of minors.
//
// Every three minutes (also before the first cycle) it sends the heartbeat; the fifth transport
// failure in a row or an expired token ends it. For users under 18 it then asks whether now lies in
// the play time allowed to minors and tells the host through OnPlayTimeForbidden when it does not.
//
// Each thread watches its own stop event, which stays set once signalled: a thread that is inside
// a server call when it is stopped ends as soon as the call returns and never reports afterwards.

#include <memory>

#include "platform/ManualResetEvent.h"

namespace orrin::session {

// The thread body. `stop` is the event of this thread only.
void HeartbeatProc(std::shared_ptr<platform::ManualResetEvent> stop);

}  // namespace orrin::session
