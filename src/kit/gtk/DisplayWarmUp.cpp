#include "kit/gtk/DisplayWarmUp.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/CSdkLogger.h"
#include "kit/SkinFonts.h"
#include "kit/gtk/DisplayModule.h"
#include "platform/Mutex.h"

namespace orrin::kit::gtk {

namespace {

// A process that exits while the warm-up still starts GTK would run the exit handlers of the
// libraries under it: the exit waits a moment for the warm-up instead.
constexpr std::chrono::seconds kExitWait{3};
platform::Mutex g_runningMutex;
platform::CondVar g_runningEnded;
bool g_running ORRIN_GUARDED_BY(g_runningMutex) = false;

void WaitForWarmUpAtExit() {
  platform::MutexLock lock(g_runningMutex);
  (void)g_runningEnded.WaitFor(g_runningMutex, kExitWait, []() ORRIN_REQUIRES(g_runningMutex) { return !g_running; });
}

void WarmUp(const SkinSource& skin) {
  const auto start = std::chrono::steady_clock::now();
  IDisplayModule* display = DisplayModule();
  if (display == nullptr) {
    return;  // said by the module's load; windows stay headless
  }
  const std::vector<FontInfo> fonts = SkinFonts(skin);
  if (!display->WarmUp(fonts)) {
    return;  // no display opens here
  }
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  SDK_LOG_INFO("Display ready ahead of the first window: %zu fonts warmed in %lld ms", fonts.size(),
               static_cast<long long>(spent.count()));
}

}  // namespace

void StartDisplayWarmUp(SkinSource skin) {
  static std::once_flag started;
  std::call_once(started, [&skin] {
    // Detached: it only touches what lives as long as the process (the display thread, the
    // painter's font map), and nobody may have to wait for it.
    {
      platform::MutexLock guard(g_runningMutex);
      g_running = true;
    }
    std::atexit(&WaitForWarmUpAtExit);
    std::thread([skin = std::move(skin)] {
      WarmUp(skin);
      platform::MutexLock guard(g_runningMutex);
      g_running = false;
      g_runningEnded.NotifyAll();
    }).detach();
  });
}

}  // namespace orrin::kit::gtk
