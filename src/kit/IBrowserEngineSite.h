#pragma once
// What a browser engine sees of its control: the site it reports to (BrowserSite.h describes the
// delivery: on the window's thread, in order, calls on window.external only from the top-level
// document of the origin the control was sent to) and whether the control's document is complete.
// An engine built into a module of its own reaches the control through this interface alone, by
// virtual calls, never by the library's symbols.
//
// Threading: the reports may be made from any thread; IsDocumentComplete on the window's thread.

#include <functional>
#include <string>
#include <vector>

#include "kit/BrowserInterfaces.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

// The document that made a call on window.external, as the engine saw it.
struct ScriptCaller {
  std::string address;     // the calling document's address or origin (UTF-8)
  bool mainFrame = false;  // the top-level document, not a frame inside it
};

class IBrowserEngineSite {
 public:
  virtual ~IBrowserEngineSite() = default;

  // The window of the control.
  [[nodiscard]] virtual HWND Window() const = 0;

  // False when the report could not be handed to the window's thread (the window is gone).
  virtual bool DocumentComplete(std::wstring url, bool topLevel) = 0;
  virtual bool NavigationFailed(std::wstring url, int status) = 0;
  // window.external.name(arguments), made by `caller`; `reply`, when given, hears the outcome on
  // the window's thread.
  virtual bool CallExternal(std::wstring name, std::vector<ScriptValue> arguments, ScriptCaller caller,
                            std::function<void(const ScriptCallResult&)> reply) = 0;

  // Window thread: whether the control shows a completed document (false once it has left).
  [[nodiscard]] virtual bool IsDocumentComplete() const = 0;
};

}  // namespace orrin::kit
