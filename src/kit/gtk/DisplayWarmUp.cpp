#include "kit/gtk/DisplayWarmUp.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/CSdkLogger.h"
#include "kit/SkinFonts.h"
#include "kit/gtk/CairoPainter.h"
#include "kit/gtk/GtkDisplay.h"

namespace orrin::kit::gtk {

namespace {

void WarmUp(const SkinSource& skin) {
  const auto start = std::chrono::steady_clock::now();
  if (GtkDisplay::Open() == nullptr) {
    return;  // said by Open; windows stay headless
  }
  const std::vector<FontInfo> fonts = SkinFonts(skin);
  WarmFonts(fonts);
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
    std::thread([skin = std::move(skin)] { WarmUp(skin); }).detach();
  });
}

}  // namespace orrin::kit::gtk
