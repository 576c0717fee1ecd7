#pragma once
// What the display backend holds: its windows' peers and its open message boxes. Internal to the
// backend and to the display tests' inspection (kit/gtk/testing), which reads it through
// GtkBackend::State().

#include <memory>
#include <optional>

#include "platform/Mutex.h"
#include "kit/WindowTypes.h"
#include "kit/gtk/MessageBoxes.h"
#include "kit/gtk/WindowPeer.h"

namespace orrin::kit::gtk {

class GtkDisplay;

struct GtkBackendState {
  explicit GtkBackendState(GtkDisplay& shown) : display(shown), boxes(shown) {}

  GtkDisplay& display;
  // Shared with the work posted to the display thread, which may find an owner's peer after the
  // backend has gone.
  const std::shared_ptr<PeerTable> peers = std::make_shared<PeerTable>();
  MessageBoxes boxes;

  platform::Mutex mutex;
  std::optional<SIZE> screen ORRIN_GUARDED_BY(mutex);  // asked of the display once
};

}  // namespace orrin::kit::gtk
