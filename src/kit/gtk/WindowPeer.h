#pragma once
// The GTK side of one kit window, its peer: an undecorated GTK window holding a drawing area that
// shows the window's last painted frame, and over it the window's child layer (GtkChildLayer.h)
// with the entries over its rich edits (EntryMirror.h) and its web views.
//
// The peer follows the kit's state of the window (ApplyState), the kit's state staying the truth.
// Input arriving at the peer (presses, releases, motion, keys no entry took) is posted to the
// window as kit messages; a move the window manager or a caption drag makes is reported back to
// the window's thread as a MoveWindow.
//
// Threading: the functions here run on the display thread, asserted, and so do the peer's GTK
// signal handlers (GTK's main loop runs there only). The peer's drawn frame is guarded by its
// mutex; the peer table by its own.

#include <gtk/gtk.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>

#include "platform/Mutex.h"
#include "kit/WindowTypes.h"
#include "kit/gtk/CairoPainter.h"
#include "kit/gtk/EntryMirror.h"

namespace orrin::kit::gtk {

struct Peer {
  explicit Peer(HWND kitWindow) : hwnd(kitWindow), entries(kitWindow) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  const HWND hwnd;

  // Display thread only.
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* layer = nullptr;       // GtkFixed for native children
  EntryMirror entries;              // Read on the window's thread, the rest on the display thread
  std::deque<POINT> reportedMoves;  // positions told to the kit that it has not echoed yet
  POINT position{};                 // where the peer was last placed or reported
  guint32 lastPressTime = GDK_CURRENT_TIME;
  bool buttonDown = false;
  bool iconified = false;

  std::atomic<int> scale{1};

  platform::Mutex mutex;
  SurfacePtr frame ORRIN_GUARDED_BY(mutex);
};

// The peers of one backend's windows, by window. Any thread.
class PeerTable {
 public:
  void Add(std::shared_ptr<Peer> peer);
  // Null when `window` has no peer.
  [[nodiscard]] std::shared_ptr<Peer> Find(HWND window) const;
  // Takes `window`'s peer out of the table; null when it had none.
  [[nodiscard]] std::shared_ptr<Peer> Remove(HWND window);

 private:
  mutable platform::Mutex mutex_;
  std::map<HWND, std::shared_ptr<Peer>> peers_ ORRIN_GUARDED_BY(mutex_);
};

// Makes the peer's widgets and connects their input. The peer must outlive them (DestroyPeer).
void BuildPeer(Peer& peer);
// Makes, realizes and destroys a peer's widgets with an entry in `entryFont` (WarmEntry), never
// shown: GTK loads its theme and the entry's input method, cursor and fonts on the first window,
// so the first peer then opens sooner.
void WarmPeerWidgets(const FontInfo& entryFont);
// Brings the peer to the window's state: title, owner, size, position, visibility, enabling.
// `peers` finds the peer of the window's owner.
void ApplyState(Peer& peer, const PeerTable& peers);
// Without a compositor, cuts the peer's window to the pixels its last frame drew.
void ShapeToFrame(Peer& peer);
// Starts a move drag from `screenPoint` while the button that pressed is still down.
void BeginPeerMoveDrag(Peer& peer, POINT screenPoint);
// Destroys the peer's widgets; the peer may be released afterwards.
void DestroyPeer(Peer& peer);
// An X11 window the kit did not create (a game's window handed over as its handle), with a
// reference the caller drops: null on another display server or for a handle that names no window.
[[nodiscard]] GdkWindow* ForeignWindow(HWND handle);

}  // namespace orrin::kit::gtk
