#pragma once
// Messages, timers and message loops of kit windows.
//
// Each thread has its own queue (ThreadQueue). PostMessageW works from any thread and delivers on
// the thread that owns the window. SendMessageW calls the window procedure directly and only on
// that thread: from another thread it is refused (logged, answers 0), because a thread that runs
// a synchronous server call inside a click handler could otherwise block its caller without a
// bound. Other threads post, or hand a task to the window's thread with PostTaskToWindowThread.
//
// Timers belong to a window and fire as WM_TIMER on its thread, measured on the active clock.

#include <chrono>
#include <functional>
#include <optional>

#include "platform/Clock.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

// Any thread. False when `window` is not a window or its thread has ended. A null window posts a
// message for the calling thread itself (its loop takes it out; nobody receives it).
bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Window thread only; see above. Answers 0 for a handle that is not a window.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's innermost message loop to end (WM_QUIT with `exitCode`).
void PostQuitMessage(int exitCode);

// The calling thread's queue. GetMessageW waits for the next message and answers false for
// WM_QUIT; PeekMessageW never waits (PM_REMOVE takes the message out). Tasks handed to the thread
// run inside both.
bool GetMessageW(MSG* message);
bool PeekMessageW(MSG* message, UINT removeFlag);
LRESULT DispatchMessageW(const MSG* message);

// Window thread. Starts or restarts timer `id` of `window`: WM_TIMER(id) every `elapseMs`
// (at least 10 ms). Returns `id`, 0 on failure (so use non-zero identifiers).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs);
bool KillTimer(HWND window, UINT_PTR id);

// Any thread: runs `task` on the thread that owns `window`, inside its message loop. False when
// `window` is not a window or its thread has ended. A task that throws is logged and dropped.
[[nodiscard]] bool PostTaskToWindowThread(HWND window, std::function<void()> task);

// The kit's plain message loop: dispatches until WM_QUIT and returns its exit code. WM_QUIT is
// passed on to an enclosing kit loop, if any.
int RunMessageLoop();

// For whoever drives windows from outside their threads (the test driver), in the spirit of
// waiting for a program to become idle. Any thread; the waits are in real time.
//
// Whether the thread that owns `window` waits for messages and has none it could handle now (a
// thread that has ended counts as idle).
[[nodiscard]] bool IsWindowThreadIdle(HWND window);
// Waits until every thread that owns a window, except the calling one, is idle.
[[nodiscard]] bool WaitForWindowThreadsIdle(std::chrono::milliseconds realTimeout);
// The earliest time (on the active clock) a timer of any window falls due.
[[nodiscard]] std::optional<platform::Millis> NextTimerDue();

}  // namespace orrin::kit
