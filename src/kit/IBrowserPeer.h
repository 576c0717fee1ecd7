#pragma once
// The engine behind one browser control, made by the backend (the headless backend hands it to the
// engine factory installed from above, see HeadlessBackend.h). The control keeps the state the
// windows read (address, headers, handlers, the calls its page made); the engine loads and shows
// the page and reports back through the control's BrowserSite (GetSite), from whatever thread it
// runs on: the site delivers every report on the window's thread, in order.
//
// The control calls the peer on the window's thread only: a navigation (the address and the extra
// request header lines, already cut to the control's limit), the scroll-bar policy, the rectangle
// after a layout pass and whether the control can be seen at all (it and every ancestor shown).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/WindowTypes.h"

namespace orrin::kit {

class IBrowserPeer {
 public:
  virtual ~IBrowserPeer() = default;
  virtual void Navigate(std::wstring_view url, std::wstring_view extraHeaders) = 0;
  virtual void SetScrollBarsVisible(bool visible) = 0;
  // The control's rectangle after a layout pass, in the window's client coordinates.
  virtual void SetBounds(const RECT& rect) = 0;
  // Whether the control can be seen; told after a layout pass when it changed.
  virtual void SetVisible(bool /*visible*/) {}
  // Plays the person at the page: fills the loaded page's form with `fields` (name, value; fields
  // not named keep the page's values) and submits it, which loads the answer as the new document.
  // False when the engine cannot (no page, no form, or an engine that leaves this to a person).
  virtual bool SubmitForm(const std::vector<std::pair<std::wstring, std::wstring>>& /*fields*/) { return false; }
  // Plays the person at the page too: runs `script` in the loaded page as the page's own script
  // would run (a click on one of its buttons, say), without waiting for it. False when the engine
  // runs no script or has no page loaded.
  virtual bool RunScript(std::wstring_view /*script*/) { return false; }
};

}  // namespace orrin::kit
