/*
 * Turns one snapshot of the download into what the progress page draws. ComputeProgressView picks
 * the percentage from the phase and derives the speed from the two byte counters. It builds the
 * bar's image string from the percentage and, while downloading, the speed line through SpeedLine,
 * Size and Remaining. Every text goes through the fixed-buffer Format helper.
 */
#include "ui/download/ProgressView.h"

#include <array>
#include <cstdio>

#include "base/Text.h"

namespace orrin::ui {

namespace {

using download::DownloadPhase;

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1048576.0;
constexpr uint64_t kMiBBytes = 1048576;
constexpr uint64_t kGiBBytes = 1073741824;

// snprintf truncates anything past 255 bytes and still ends the buffer with a zero, so the
// returned string is at most 255 bytes.
template <typename... Arguments>
std::string Format(const char* format, Arguments... arguments) {
  std::array<char, 256> text{};
  std::snprintf(text.data(), text.size(), format, arguments...);
  return text.data();
}

// Below 1 GiB the size is in MB with one decimal, e.g. 1572864 bytes gives 1.5MB; from 1 GiB on it
// is in GB, e.g. 1610612736 gives 1.5GB.
std::string Size(uint64_t bytes) {
  if (bytes < kGiBBytes) {
    return Format("%.1fMB", static_cast<double>(bytes) / kMiB);
  }
  return Format("%.1fGB", static_cast<double>(bytes) / static_cast<double>(kGiBBytes));
}

// The hours are whole (integer division) and the leftover minutes are rounded by %.0f, e.g. 3725
// seconds gives 1 hour and 2 minutes (125 / 60 = 2.08).
std::string Remaining(uint64_t seconds) {
  if (seconds >= 3600) {
    return Format("%.0f\xE5\xB0\x8F\xE6\x97\xB6%.0f\xE5\x88\x86\xE9\x92\x9F", static_cast<double>(seconds / 3600),
                  static_cast<double>(seconds % 3600) / 60.0);  // 小时 分钟
  }
  if (seconds < 60) {
    return Format("%llu\xE7\xA7\x92", static_cast<unsigned long long>(seconds));  // 秒
  }
  // From 60 to 3599 seconds only rounded minutes are shown, e.g. 100 seconds gives 2 minutes.
  return Format("%.0f\xE5\x88\x86\xE9\x92\x9F", static_cast<double>(seconds) / 60.0);  // 分钟
}

std::string SpeedLine(uint64_t done, uint64_t total, uint64_t speed) {
  // A speed under 1 MiB per refresh shows whole K/s, e.g. 524288 gives 512K/s; from 1 MiB on it
  // shows M/s with one decimal.
  const std::string rate = speed < kMiBBytes ? Format("%.0fK/s", static_cast<double>(speed) / kKiB)
                                             : Format("%.1fM/s", static_cast<double>(speed) / kMiB);
  // "，共" and "，还剩" / "，计算中..." with the full-width comma U+FF0C.
  std::string line = rate + " - " + Size(done) + "\xEF\xBC\x8C\xE5\x85\xB1" + Size(total);
  // The zero-speed test keeps the division below from dividing by zero. With nothing left to
  // download, the line ends in the "calculating" suffix instead. Example: 10 MiB left at 1 MiB per
  // refresh gives 10 seconds.
  if (speed != 0 && done < total) {
    return line + "\xEF\xBC\x8C\xE8\xBF\x98\xE5\x89\xA9" + Remaining((total - done) / speed);
  }
  return line + "\xEF\xBC\x8C\xE8\xAE\xA1\xE7\xAE\x97\xE4\xB8\xAD...";
}

}  // namespace

ProgressView ComputeProgressView(const ProgressMoment& moment) {
  ProgressView view;
  switch (moment.phase) {
    case DownloadPhase::Downloading:
      // The product is taken in 64 bits and truncated, e.g. done 50 of total 200 gives 22. A zero
      // total gives 0.
      view.percent = moment.total == 0 ? 0 : static_cast<int>(moment.done * 90 / moment.total);
      break;
    case DownloadPhase::Extracting:
      // The extraction percentage is used as given; it is not clamped here.
      view.percent = moment.extractPercent;
      break;
    case DownloadPhase::Done:
      view.percent = 100;
      break;
    case DownloadPhase::Failed:
      view.percent = 0;
      break;
  }
  // The speed is zero when the counter did not grow; without this test the unsigned subtraction
  // would wrap to a huge rate.
  const uint64_t speed = moment.done > moment.previous ? moment.done - moment.previous : 0;
  if (view.percent >= 1) {
    // For example, 45 percent gives 45 × 1082 / 100 = 486 pixels, and the same width goes into
    // both dest and source.
    const int width = view.percent * kProgressBarWidth / 100;
    view.barImage = base::Utf8ToWide(
        Format("file='DownloadPic/progress_fg.png' dest='0,0,%d,32' source='0,0,%d,32'", width, width));
  }
  switch (moment.phase) {
    case DownloadPhase::Downloading:
      view.status =
          base::Utf8ToWide(Format("\xE4\xB8\x8B\xE8\xBD\xBD\xE4\xB8\xAD %d%% \xE8\xAF\xB7\xE7\xA8\x8D\xE5\x90\x8E...",
                                  view.percent));  // 下载中 %d%% 请稍后...
      view.speed = base::Utf8ToWide(SpeedLine(moment.done, moment.total, speed));
      break;
    case DownloadPhase::Extracting:
      view.status =
          base::Utf8ToWide(Format("\xE8\xA7\xA3\xE5\x8E\x8B\xE4\xB8\xAD %d%% \xE8\xAF\xB7\xE7\xA8\x8D\xE5\x90\x8E...",
                                  view.percent));  // 解压中 %d%% 请稍后...
      view.speed = L"解压中...";
      break;
    case DownloadPhase::Failed:
      // A failure leaves the percentage at 0, so its view has no bar image.
      view.status = L"下载失败,请稍后再试!";
      view.speed = L"完成";
      break;
    case DownloadPhase::Done:
      view.status = L"安装完成 100%";
      view.speed = L"完成";
      break;
  }
  return view;
}

}  // namespace orrin::ui
