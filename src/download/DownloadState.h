#pragma once
// The process-wide state of the downloader, shared by the download worker and the window thread.
//
// Every member is an atomic read and written with sequentially consistent operations; no lock is
// taken. The worker publishes its phase and the unpacking percentage, the progress page reads them
// once a second and asks the worker to stop through `stopRequested`; the window layer records the
// background window that carries the downloader's pages.

#include <atomic>

#include "OrrinGameSDK.h"

namespace orrin::download {

enum class DownloadPhase : int { Downloading, Extracting, Done, Failed };

// The first value of the unpacking percentage, and its value before any worker ran.
inline constexpr int kExtractStartPercent = 90;

struct DownloadState {
  // Set by the progress page's confirmed close to stop the worker, and by the worker when it ends
  // in failure so that a later close exits at once. Cleared when a worker starts.
  std::atomic<bool> stopRequested{false};
  std::atomic<DownloadPhase> phase{DownloadPhase::Downloading};
  std::atomic<int> extractPercent{kExtractStartPercent};
  // Set when the login side reports its completion; never cleared within a run.
  std::atomic<bool> loginDone{false};
  // The background window carrying the downloader's pages, or null.
  std::atomic<HWND> progressWindow{nullptr};
  // Whether this run has started the game; it is started at most once.
  std::atomic<bool> gameLaunched{false};

  static DownloadState& Instance();
};

}  // namespace orrin::download
