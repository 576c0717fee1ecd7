// What the download progress page shows for a moment of the download, as a table.

#include <gtest/gtest.h>

#include "base/Text.h"
#include "ui/download/ProgressView.h"

namespace orrin::ui {
namespace {

using download::DownloadPhase;

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;

// Image attribute of the progress bar: the expected widths are percent × 1082 / 100, truncated, so
// 45% gives 486 (from 486.9) and 89% gives 962; at 0% the table expects no image at all.
std::wstring Bar(int width) {
  return L"file='DownloadPic/progress_fg.png' dest='0,0," + std::to_wstring(width) + L",32' source='0,0," +
         std::to_wstring(width) + L",32'";
}

// While downloading, the percent is the downloaded share times the moment's last value, truncated:
// 100 of 200 MiB at 90 gives 45, and 1 of 3.5 GiB gives 25 (from 25.7). Extracting shows that
// value as it is (94), done shows 100 although it holds 99, and failed shows 0.
TEST(ProgressViewTest, TheRefreshShowsWhatTheWorkerPublished) {
  struct Case {
    const char* name;
    ProgressMoment moment;
    int percent;
    std::wstring bar, status, speed;
  };
  // Speed is the gain over the previous value, taken as one second: 100 − 99 MiB gives 1.0M/s, and
  // the 100 MiB left take 100 s, shown as 2 minutes. At 512K/s, 200 s shows as 3 minutes, so time
  // left rounds to the nearest minute, and 7,199 s reads 1 hour 60 minutes. Under a minute it
  // shows seconds, and with no gain it shows 计算中.... Sizes switch to GB at 1 GiB, so 5,400 MiB
  // reads 5.3GB while 1,023 MiB stays MB.
  const Case cases[] = {
      {"45% at 1 MiB/s",
       {DownloadPhase::Downloading, 100 * kMiB, 200 * kMiB, 99 * kMiB, 90},
       45,
       Bar(486),
       L"下载中 45% 请稍后...",
       L"1.0M/s - 100.0MB，共200.0MB，还剩2分钟"},
      {"512 KiB/s",
       {DownloadPhase::Downloading, 100 * kMiB, 200 * kMiB, 100 * kMiB - 512 * 1024, 90},
       45,
       Bar(486),
       L"下载中 45% 请稍后...",
       L"512K/s - 100.0MB，共200.0MB，还剩3分钟"},
      {"59 seconds left",
       {DownloadPhase::Downloading, 100 * kMiB, 100 * kMiB + 59 * 1024, 100 * kMiB - 1024, 90},
       89,
       Bar(962),
       L"下载中 89% 请稍后...",
       L"1K/s - 100.0MB，共100.1MB，还剩59秒"},
      {"nothing downloaded yet",
       {DownloadPhase::Downloading, 0, 5400 * kMiB, 0, 90},
       0,
       L"",
       L"下载中 0% 请稍后...",
       L"0K/s - 0.0MB，共5.3GB，计算中..."},
      {"first refresh: every byte so far is one second, 5,400 s left",
       {DownloadPhase::Downloading, kMiB, 5401 * kMiB, 0, 90},
       0,
       L"",
       L"下载中 0% 请稍后...",
       L"1.0M/s - 1.0MB，共5.3GB，还剩1小时30分钟"},
      {"7,199 seconds",
       {DownloadPhase::Downloading, kMiB, 7200 * kMiB, 0, 90},
       0,
       L"",
       L"下载中 0% 请稍后...",
       L"1.0M/s - 1.0MB，共7.0GB，还剩1小时60分钟"},
      {"3.5 GiB package",
       {DownloadPhase::Downloading, kGiB, 3 * kGiB + kGiB / 2, kGiB, 90},
       25,
       Bar(270),
       L"下载中 25% 请稍后...",
       L"0K/s - 1.0GB，共3.5GB，计算中..."},
      {"just below 1 GiB",
       {DownloadPhase::Downloading, kGiB - kMiB, 3 * kGiB + kGiB / 2, kGiB - kMiB, 90},
       25,
       Bar(270),
       L"下载中 25% 请稍后...",
       L"0K/s - 1023.0MB，共3.5GB，计算中..."},
      {"stalled",
       {DownloadPhase::Downloading, 100 * kMiB, 200 * kMiB, 100 * kMiB, 90},
       45,
       Bar(486),
       L"下载中 45% 请稍后...",
       L"0K/s - 100.0MB，共200.0MB，计算中..."},
      {"unknown total",
       {DownloadPhase::Downloading, 0, 0, 0, 90},
       0,
       L"",
       L"下载中 0% 请稍后...",
       L"0K/s - 0.0MB，共0.0MB，计算中..."},
      {"extracting 94%",
       {DownloadPhase::Extracting, 200 * kMiB, 200 * kMiB, 200 * kMiB, 94},
       94,
       Bar(1017),
       L"解压中 94% 请稍后...",
       L"解压中..."},
      {"done",
       {DownloadPhase::Done, 200 * kMiB, 200 * kMiB, 200 * kMiB, 99},
       100,
       Bar(1082),
       L"安装完成 100%",
       L"完成"},
      {"failed",
       {DownloadPhase::Failed, 100 * kMiB, 200 * kMiB, 100 * kMiB, 90},
       0,
       L"",
       L"下载失败,请稍后再试!",
       L"完成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgressView view = ComputeProgressView(c.moment);
    EXPECT_EQ(view.percent, c.percent);
    EXPECT_EQ(base::WideToUtf8(view.barImage), base::WideToUtf8(c.bar));
    EXPECT_EQ(base::WideToUtf8(view.status), base::WideToUtf8(c.status));
    EXPECT_EQ(base::WideToUtf8(view.speed), base::WideToUtf8(c.speed));
  }
}

}  // namespace
}  // namespace orrin::ui
