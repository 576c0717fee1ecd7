#pragma once
// The game package download of downloader mode: a worker thread that downloads "game_package.zip"
// into the program directory (resuming a partial file across runs), unpacks it there, records the
// installation in "DownLoad.ini" and then hands over to the meeting point of login and
// installation, which the window layer installs (it owns the windows this needs).
//
// The worker is started detached by StartDownloadGame and ends by itself: installed (phase Done),
// failed (phase Failed, stopRequested set), or stopped during the transfer or the unpacking (then
// DownloadEarlyExit runs). All it does is published through DownloadState, the session's counters
// and flags, the log and statistics events. At most one worker runs in a process: a start while
// one runs joins it (the progress page shows that worker's progress), so two page openers, or a
// release and a new creation of the SDK, never have two workers write one package.
//
// No failure strands the player: the install flag is set to "0" before unpacking and written "1"
// only after every entry was written whole, so an interrupted or failed unpacking is never taken
// for an installation. A downloaded package that turns out broken is removed together with its
// recorded size, so the next start fetches it afresh; a package that could not be written out
// (disk full, something in the way) is kept. A package shipped with the game (FullPackage "1") is
// never removed: there is nothing to fetch it again from.
//
// Resume integrity: a resumed transfer only ever appends an answer that starts at the asked offset
// (the transport refuses anything else), so the file on disk is always a prefix of the package; a
// cache longer than the package, or a package whose size changed, is deleted and fetched anew.
// Before a transfer the free space of the program directory is checked against the bytes still to
// come.
//
// Threading: StartDownloadGame on the page openers' threads, several at once if they like (one
// mutex guards the count of running workers and is held from the check to the worker's start);
// the worker on its own thread; DownloadEarlyExit on the worker or the window thread;
// LaunchGameOnce on either thread.

#include <chrono>
#include <cstdint>

#include "OrrinGameSDK.h"

namespace orrin::download {

// What the window layer does for the engine: close the downloader's window set (a close message to
// `window` when it is a live window), the meeting point called after a completed installation
// (LoginorDownloadFinished with loginFinished false), and telling the player that the game could
// not be started (a message box, over `window` when it is a live window of the calling thread;
// returns when the player has answered it).
struct DownloaderWindowHooks {
  void (*closeWindowSet)(HWND window) = nullptr;
  void (*installationFinished)(HWND window) = nullptr;
  void (*showLaunchFailure)(HWND window) = nullptr;
};
void SetDownloaderWindowHooks(DownloaderWindowHooks hooks);

// Starts a downloader run: reads the install flag and, when the game is not installed, starts the
// worker on a detached thread. While a worker runs, it is joined instead: nothing is reset and no
// second worker starts.
void StartDownloadGame();

// The worker's body.
void DownloadThreadProc();

// The progress sink of the ranged download: whole-file byte counts, total 0 when unknown.
void StoreDownloadProgress(uint64_t current, uint64_t total, void* session);

// Ends the downloader without starting the game: closes the window set, tells the host
// OnLoginResult(true).
void DownloadEarlyExit();

// Makes the shortcuts and starts the game, the first time it is called in a run; later calls, and
// calls on another thread at the same moment, do nothing and return false. A game file without
// the owner's execute bit (a package zipped on Windows keeps no modes) gets it first. A start that
// fails is logged, reported as "Download_LaunchFail" and shown to the player through the window
// hook before this returns true.
bool LaunchGameOnce();

// Waits up to `timeout` (real time) until no download worker runs; true when none runs.
bool WaitForDownloadWorkers(std::chrono::milliseconds timeout);

}  // namespace orrin::download
