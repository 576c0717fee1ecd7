#pragma once
// What the download progress page shows for a moment of the download: the percentage, the bar's
// image, the status line and the speed line, computed from the engine's phase and counters.
//
// The download fills 0 to 90 percent (done × 90 ÷ total), the unpacking 90 to 99, Done shows 100.
// The speed is the bytes since the previous refresh (a second ago); the remaining time is the
// bytes still to come at that speed.

#include <cstdint>
#include <string>

#include "download/DownloadState.h"

namespace orrin::ui {

inline constexpr int kProgressBarWidth = 1082;

struct ProgressMoment {
  download::DownloadPhase phase = download::DownloadPhase::Downloading;
  uint64_t done = 0;
  uint64_t total = 0;
  uint64_t previous = 0;  // the downloaded bytes at the previous refresh
  int extractPercent = download::kExtractStartPercent;
};

struct ProgressView {
  int percent = 0;
  std::wstring barImage;  // empty below 1 percent
  std::wstring status;
  std::wstring speed;
};

[[nodiscard]] ProgressView ComputeProgressView(const ProgressMoment& moment);

}  // namespace orrin::ui
