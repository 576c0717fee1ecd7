#pragma once
// The SDK's private window messages. The background window of a flow receives the first three;
// the deletion countdown dialog receives WM_SDK_RELOGIN and WM_SDK_COUNTDOWN_TICK; a child window
// posts WM_SDK_FOCUS_FIRST to itself. Other threads
// (heartbeat, countdown, download) drive the windows only by posting these.

#include "kit/WindowMessages.h"

namespace orrin::ui {

// wParam: the window kind to show; lParam: its argument.
inline constexpr kit::UINT WM_SDK_SWITCH = kit::WM_USER + 1000;
// Log out, close all children and return to the login window of the mode.
inline constexpr kit::UINT WM_SDK_LOGOUT = kit::WM_USER + 1001;
// Close all children and return to the login window of the mode (background window), or: the
// account deletion has completed (countdown dialog).
inline constexpr kit::UINT WM_SDK_RELOGIN = kit::WM_USER + 1002;
// Refresh the displayed remaining time of the deletion countdown.
inline constexpr kit::UINT WM_SDK_COUNTDOWN_TICK = kit::WM_USER + 1003;
// Posted by a child window to itself (CWndBaseVirtual::FocusFirstField): focus its first field.
inline constexpr kit::UINT WM_SDK_FOCUS_FIRST = kit::WM_USER + 1100;

}  // namespace orrin::ui
