#pragma once
// The factory table: from a window kind to the child window the background window shows for it.
//
// Each SDK window adds its own entry through RegisterWindowKind, called from an explicit
// registration function that the library runs at start-up (a static initialiser could be dropped
// by the linker, since the windows live in a static library). A kind without an entry has no
// window, exactly like a value outside the kinds: the background window's factory gives nothing
// and a switch to it changes nothing.
//
// An entry holds:
// - a creator, which makes the child object for the background window `owner` from the argument
//   of the switch (or of RunModal) that first asks for the kind. It takes over whatever the
//   argument owns (a heap buffer with a page address, a copy of a payment order). The native
//   window does not exist yet; the background window creates and shows it.
// - optionally a switch handler, run on every switch to the kind once the previously shown child
//   is hidden and before this one is shown. `created` tells a new child (its native window is
//   created and shown next) from an existing one (shown again next). Windows use it for what each
//   switch renews: a mode flag taken from the argument, or a new page address to load.
//
// Threading: any thread; one mutex guards the table, and lookups hand out copies. Creators and
// handlers run on the flow's window thread, without that lock.

#include <functional>
#include <memory>
#include <optional>

#include "ui/framework/WndKindTitle.h"
#include "kit/WindowTypes.h"

namespace orrin::ui {

class CWndBaseVirtual;

using WindowCreator = std::function<std::unique_ptr<CWndBaseVirtual>(HWND owner, kit::LPARAM argument)>;
using SwitchHandler = std::function<void(CWndBaseVirtual& child, kit::LPARAM argument, bool created)>;

struct WindowKindEntry {
  WindowCreator create;
  SwitchHandler onSwitch;
};

// Adds or replaces the entry of `kind`. A value that is not a kind, or an empty creator, is
// refused (logged).
void RegisterWindowKind(WndKind kind, WindowCreator create, SwitchHandler onSwitch = {});
// Removes the entry of `kind`; it has no window again.
void UnregisterWindowKind(WndKind kind);
// The entry of `kind`; nothing when the kind has no window.
[[nodiscard]] std::optional<WindowKindEntry> FindWindowKind(WndKind kind);

}  // namespace orrin::ui
