#pragma once
// The window handles that threads other than a flow's own need: where the deletion countdown's
// ticks and completion go, and the downloader flow's host and last child.
//
// Every member is atomic: windows store their handles on their own thread, while the countdown,
// the download worker and other flows read them. A plain record: creating it installs nothing (the
// countdown reaches these windows through NotifyCountdownWindows, which the library installs).

#include <atomic>

#include "kit/WindowTypes.h"

namespace orrin::ui {

struct FlowWindows {
  std::atomic<HWND> dialogWnd{nullptr};        // the deletion countdown dialog, stored when it initialises
  std::atomic<HWND> backgroundWnd{nullptr};    // the last background window that initialised
  std::atomic<HWND> downloaderHost{nullptr};   // host window of the downloader flow
  std::atomic<HWND> downloaderChild{nullptr};  // last child window shown in downloader mode

  static FlowWindows& Instance();
};

}  // namespace orrin::ui
