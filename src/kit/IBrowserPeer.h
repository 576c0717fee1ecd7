#pragma once
// The engine behind one browser control, made by the backend. The control keeps the state the
// windows read (address, headers, handlers); the peer loads and shows the page and reports back
// through the control's DocumentCompleted and InvokeExternal. Called on the window's thread.

#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::kit {

class IBrowserPeer {
 public:
  virtual ~IBrowserPeer() = default;
  virtual void Navigate(std::wstring_view url, std::wstring_view extraHeaders) = 0;
  virtual void SetScrollBarsVisible(bool visible) = 0;
  // The control's rectangle after a layout pass, in the window's client coordinates.
  virtual void SetBounds(const RECT& rect) = 0;
};

}  // namespace orrin::kit
