#pragma once
// The downloader's windows and its meeting point: adds the login page (DownloadWnd) and the
// progress page (DownloadProgress) to the factory table, installs LoginorDownloadFinished as the
// meeting point a finished login reaches in downloader mode, and gives the download engine the
// window operations it needs. The library calls it once at start-up, before any flow runs.

#include "kit/WindowTypes.h"

namespace orrin::ui {

// What the player reads when the installed game cannot be started.
inline constexpr const wchar_t* kLaunchFailureText = L"游戏启动失败，请重新安装或联系客服";

void RegisterDownloaderWindows();

// Where the login and the installation meet: called by the worker after a completed
// installation (loginFinished false, the progress window) and by the login side after a
// successful login in downloader mode (loginFinished true, the flow's background window). The
// second of the two starts the game (once); a login that comes first switches the window set to
// the progress page, or shows it in a new window set on this thread when there is no live window.
void LoginorDownloadFinished(HWND window, bool loginFinished);

}  // namespace orrin::ui
