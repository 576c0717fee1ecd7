#pragma once
// The downloader's windows and its meeting point: RegisterDownloaderWindows adds the login page
// (DownloadWnd) and the progress page (DownloadProgress) to the factory table. LoginorDownloadFinished
// is the meeting point a finished login reaches in downloader mode, and DownloaderHooks the window
// operations the download engine needs; the library installs both at start (sdk::WireLayers),
// before any flow runs.

#include "download/DownloadEngine.h"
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

// The engine's window operations: close the window set, the meeting point after an installation,
// and the box that says the game could not be started.
[[nodiscard]] download::DownloaderWindowHooks DownloaderHooks();

}  // namespace orrin::ui
