#pragma once
// What follows a login step: the real-name check, the play-time notice, the deletion countdown or
// the end of the login; and the two hooks it runs through.
//
// To show kind K with argument A: when `window` (the flow's background window, set when the caller
// is one of its windows) is given, WM_SDK_SWITCH (K, A) is posted to it; otherwise a new flow is run
// for `host` through the background window runner, returning when it closes.

#include "kit/WindowTypes.h"
#include "ui/framework/WndKind.h"

namespace orrin::ui {

inline constexpr int kShowLoginWindow = 1;  // failureAction: show the mode's login window
inline constexpr int kEndFlow = 2;          // failureAction: end the flow (a failed login)

// `success`: the login step succeeded; `infoFetched`: the caller already refreshed the user's
// fields (otherwise the account-info call runs first).
void RouteAfterLogin(bool success, HWND window, int failureAction, HWND host, bool infoFetched);

// How a new flow of windows is run for (host, kind, argument): the library installs
// RunBackgroundWindow at start (sdk::WireLayers); a test may install its own.
using BackgroundWindowRunner = int (*)(HWND host, int kind, void* argument);
void SetBackgroundWindowRunner(BackgroundWindowRunner runner);
// Runs a new flow through the installed runner and returns what it returns. With no runner
// installed no flow can run: that is logged and 0 returned, as for a window that cannot be made.
int RunNewFlow(HWND host, WndKind kind, void* argument);

// Where a finished login meets the game download in downloader mode; the library installs the
// downloader's LoginorDownloadFinished at start (sdk::WireLayers).
using DownloadMeetingPoint = void (*)(HWND window, bool loginFinished);
void SetDownloadMeetingPoint(DownloadMeetingPoint meetingPoint);

}  // namespace orrin::ui
