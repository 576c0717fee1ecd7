#include "kit/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>

#include "base/CSdkLogger.h"

namespace orrin::kit {

// Returns silently on the owner thread or while unbound; otherwise it logs, writes the same
// message to stderr and aborts.
void ThreadChecker::Check(const char* operation) const {
  if (IsOwnerThread()) {
    return;
  }
  SDK_LOG_ERROR("%s called off its window thread", operation);
  std::fprintf(stderr, "window kit: %s called off its window thread\n", operation);
  std::abort();
}

}  // namespace orrin::kit
