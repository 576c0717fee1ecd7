#pragma once
// The game package download of downloader mode: a worker thread that downloads "game_package.zip"
// into the program directory (resuming a partial file across runs), unpacks it there, records the
// installation in "DownLoad.ini" and then hands over to the meeting point of login and
// installation, which the window layer installs (it owns the windows this needs).
//
// The worker is started detached by StartDownloadGame and ends by itself: installed (phase Done),
// failed (phase Failed, stopRequested set), or stopped during the transfer or the unpacking (then
// DownloadEarlyExit runs). All it does is published through DownloadState, the session's counters
// and flags, the log and statistics events.
//
// Resume integrity: a resumed transfer only ever appends an answer that starts at the asked offset
// (the transport refuses anything else), so the file on disk is always a prefix of the package; a
// cache longer than the package, or a package whose size changed, is deleted and fetched anew.
// Before a transfer the free space of the program directory is checked against the bytes still to
// come.
//
// Threading: StartDownloadGame on the page opener's thread; the worker on its own thread;
// DownloadEarlyExit on the worker or the window thread; LaunchGameOnce on either thread.

#include <chrono>
#include <cstdint>

#include "OrrinGameSDK.h"

namespace orrin::download {

// What the window layer does for the engine: close the downloader's window set (a close message to
// `window` when it is a live window), and the meeting point called after a completed installation
// (LoginorDownloadFinished with loginFinished false).
struct DownloaderWindowHooks {
  void (*closeWindowSet)(HWND window) = nullptr;
  void (*installationFinished)(HWND window) = nullptr;
};
void SetDownloaderWindowHooks(DownloaderWindowHooks hooks);

// Starts a downloader run: reads the install flag and, when the game is not installed, starts the
// worker on a detached thread.
void StartDownloadGame();

// The worker's body.
void DownloadThreadProc();

// The progress sink of the ranged download: whole-file byte counts, total 0 when unknown.
void StoreDownloadProgress(uint64_t current, uint64_t total, void* session);

// Ends the downloader without starting the game: closes the window set, tells the host
// OnLoginResult(true).
void DownloadEarlyExit();

// Makes the shortcuts and starts the game, the first time it is called in a run; later calls, and
// calls on another thread at the same moment, do nothing and return false.
bool LaunchGameOnce();

// Waits up to `timeout` (real time) until no download worker runs; true when none runs.
bool WaitForDownloadWorkers(std::chrono::milliseconds timeout);

}  // namespace orrin::download
