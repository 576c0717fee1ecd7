#pragma once
// The modal loop: shows a window, disables its owner, pumps the thread's messages until the window
// is destroyed or WM_QUIT arrives, then re-enables and activates the owner.
//
// The result is the wParam of the last WM_CLOSE posted to the window while the loop ran (0 when
// none was, for example when the window was closed by a sent WM_CLOSE or by DestroyWindow, or when
// WM_QUIT ended the loop). A WM_CLOSE whose handler does not destroy the window keeps the loop
// running. After WM_QUIT the window stays open; the quit is passed on to the enclosing kit loop,
// if any, and consumed by the outermost one.
//
// Threading: window thread only. Each modal window stacks another loop on the thread until it
// closes; the owner stays disabled until then. An owner that was already disabled (by an outer
// modal loop) is left as it was.

#include "kit/WindowTypes.h"

namespace orrin::kit {

UINT_PTR RunModalLoop(HWND window);

}  // namespace orrin::kit
