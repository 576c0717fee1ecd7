#pragma once
// How a browser engine reports back to its control, from any thread: the top-level document (or a
// frame) finished loading, a navigation failed, the page's script called a method of
// window.external. Each report is handed to the thread that owns the control's window and
// delivered there, in the order the engine made them, after the report call has returned; an
// engine that runs on the window's own thread gets the same asynchronous, ordered delivery. A
// report that arrives after the control or its window is gone is dropped.
//
// A call on window.external is taken only from the page the control was sent to: the engine says
// which document made it (its address or origin, and whether it is the top-level document), and
// the site delivers it only when that is the top-level document and has the origin of the address
// the control navigated to (PageOrigin.h) at delivery. Calls from frames, from pages of another
// origin (reached by a link, a script or a redirect) or made after the control was sent elsewhere
// are dropped with a WARN log line and never reach the control.
//
// Made by the control when it joins a window and shared with its engine. Threading: every public
// method may be called from any thread. The control pointer is set, used and cleared on the
// window's thread only. The engine sees the site as an IBrowserEngineSite.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/BrowserInterfaces.h"
#include "kit/IBrowserEngineSite.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class BrowserSite final : public IBrowserEngineSite, public std::enable_shared_from_this<BrowserSite> {
 public:
  BrowserSite(HWND window, Browser* control) : window_(window), control_(control) {}
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  [[nodiscard]] HWND Window() const override { return window_; }

  // False when the report could not be handed to the window's thread (the window is gone).
  bool DocumentComplete(std::wstring url, bool topLevel = true) override;
  bool NavigationFailed(std::wstring url, int status) override;
  // window.external.name(arguments), made by `caller`. `reply`, when given, hears the outcome on the
  // window's thread (ScriptCallStatus::NoExternal when the control was gone by then or the call was
  // dropped as described above).
  bool CallExternal(std::wstring name, std::vector<ScriptValue> arguments, ScriptCaller caller,
                    std::function<void(const ScriptCallResult&)> reply = {}) override;
  [[nodiscard]] bool IsDocumentComplete() const override;

  // Window thread: the control leaves; later reports are dropped.
  void Detach() { control_ = nullptr; }

 private:
  bool Deliver(std::function<void(Browser&)> report, std::function<void()> dropped = {});

  const HWND window_;
  Browser* control_;  // window thread only
};

}  // namespace orrin::kit
