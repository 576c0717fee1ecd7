/*
 * Counts outstanding starts with atomics: each start hands out the next token from a counter that
 * begins at 1 and raises the count, and each non-zero stop lowers it.
 */
#include "kit/ImageSystem.h"

#include <atomic>

namespace orrin::kit {

namespace {

std::atomic<int> g_startCount{0};
std::atomic<ImageSystemToken> g_nextToken{1};

}  // namespace

ImageSystemStatus StartImageSystem(ImageSystemToken& token) {
  token = g_nextToken.fetch_add(1);
  g_startCount.fetch_add(1);
  return ImageSystemStatus::Ok;
}

void StopImageSystem(ImageSystemToken token) {
  if (token == 0) {
    return;
  }
  g_startCount.fetch_sub(1);
}

bool IsImageSystemRunning() { return g_startCount.load() > 0; }

}  // namespace orrin::kit
