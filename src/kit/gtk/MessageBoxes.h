#pragma once
// Message boxes on the display backend: a GTK message dialog on the display thread while the
// calling thread runs a kit modal loop on a hidden stand-in window owned by the box's owner, so
// the owner is disabled and that thread's timers and posted messages keep being served.
//
// Threading: Show may be called from any window thread (it returns when the box is answered);
// Open from any thread. The list of open boxes is guarded by its mutex; a box's dialog is touched
// on the display thread only.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Mutex.h"
#include "kit/WindowTypes.h"

namespace orrin::kit::gtk {

class GtkDisplay;
struct Peer;

// The class name of the hidden window a message box runs its modal loop on.
inline constexpr std::wstring_view kMessageBoxHostClass = L"OrrinMessageBoxHost";

struct OpenMessageBox {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
};

struct MessageBoxState {
  OpenMessageBox box;
  HWND host = nullptr;
  GtkWidget* dialog = nullptr;  // display thread only
  bool answered = false;        // display thread only
};

// The message boxes open on one backend.
class MessageBoxes {
 public:
  explicit MessageBoxes(GtkDisplay& display) : display_(display) {}
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  // Shows the box over `ownerPeer` (null: centred on the screen) and returns the player's answer
  // (IDOK, IDCANCEL, ...); the box's cancelling answer when it cannot be shown or its loop ends
  // without one.
  int Show(HWND owner, const std::shared_ptr<Peer>& ownerPeer, std::wstring_view text, std::wstring_view caption,
           UINT type);

  // The boxes open now, oldest first.
  [[nodiscard]] std::vector<std::shared_ptr<MessageBoxState>> Open() const;

 private:
  GtkDisplay& display_;
  mutable platform::Mutex mutex_;
  std::vector<std::shared_ptr<MessageBoxState>> boxes_ ORRIN_GUARDED_BY(mutex_);
};

}  // namespace orrin::kit::gtk
