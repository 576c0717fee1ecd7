#pragma once
// The receiver of a window's messages: what a window procedure is to a native window. The kit
// calls it on the thread that owns the window, never concurrently with itself.

#include "kit/WindowTypes.h"

namespace orrin::kit {

class IWindowProc {
 public:
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IWindowProc() = default;
};

}  // namespace orrin::kit
