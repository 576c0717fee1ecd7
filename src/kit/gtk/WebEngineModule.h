#pragma once
// The meeting point of the library and its web engine module (libOrrinWebKit.so, WebKitGTK), which
// is loaded beside the library on the first browser control that needs it, so that a game that
// never shows a web page never loads the engine.
//
// The module hides every symbol but its entry (kWebEngineEntry): it calls nothing of the library
// by name. It sees the library through the host it is handed when it is opened (IWebEngineHost:
// the log, the display thread, the windows' child layers, the extra CA file) and each control
// through its site (IBrowserEngineSite.h); the library sees the module through IWebEngine and the
// engines it makes (IBrowserPeer.h). Both sides are built from the same sources by the same
// compiler, and the entry refuses a host of another interface version.
//
// Threading: the host may be called from any thread, except ChildLayerOf (display thread only).
// The engine's CreatePeer is called on the control's window thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/IBrowserEngineSite.h"
#include "kit/IBrowserPeer.h"
#include "kit/WindowTypes.h"

struct _GtkFixed;

namespace orrin::kit::gtk {

inline constexpr int kWebEngineInterfaceVersion = 1;
inline constexpr const char* kWebEngineModuleFile = "libOrrinWebKit.so";
inline constexpr const char* kWebEngineEntry = "OrrinWebEngineOpen";

enum class EngineLogLevel { Info, Warn, Error };

// What the library lends the web engine.
class IWebEngineHost {
 public:
  virtual ~IWebEngineHost() = default;
  // Whether log lines are written at all (the host's log is off until the game enables it).
  [[nodiscard]] virtual bool LogEnabled() const = 0;
  virtual void Log(EngineLogLevel level, std::string_view message) = 0;
  // Queues `work` for the display thread, in order with everything else handed to it.
  virtual void PostToDisplay(std::function<void()> work) = 0;
  // The GtkFixed of `window`'s native children; null while the window has none. Display thread.
  [[nodiscard]] virtual _GtkFixed* ChildLayerOf(HWND window) = 0;
  // The extra CA file pages are verified with besides the system's roots; empty when none.
  [[nodiscard]] virtual std::string BrowserCaFile() = 0;
};

// The web engine as the library sees it; lives as long as the process.
class IWebEngine {
 public:
  virtual ~IWebEngine() = default;
  // The engine behind the control whose site is `site`.
  [[nodiscard]] virtual std::unique_ptr<IBrowserPeer> CreatePeer(std::shared_ptr<IBrowserEngineSite> site) = 0;
};

// The module's entry: the engine, or null when `version` is not the module's interface version.
// `host` must outlive the engine.
using WebEngineOpen = IWebEngine* (*)(int version, IWebEngineHost* host);

}  // namespace orrin::kit::gtk
