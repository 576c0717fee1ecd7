#pragma once
// Inside the kit: delivering messages to window procedures, and the end of a thread's windows.

#include <optional>

#include "kit/ThreadQueue.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

// Calls the window's procedure on its own thread. Refuses (nullopt, logged) on another thread, for
// a handle that is not a window, or when the procedure throws: an exception never unwinds through
// the kit or a message loop. A destruction requested during the call finishes when the outermost
// call to that window returns.
std::optional<LRESULT> DispatchToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the windows the thread of `queue` still owns; runs when that thread ends.
void DestroyWindowsOfThread(ThreadQueue& queue);

// Logs the refusal of `function` for a window of another thread; returns false.
bool RefuseForeignThread(const char* function, HWND window);

}  // namespace orrin::kit
