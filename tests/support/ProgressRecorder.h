#pragma once
// Records what a file transfer's progress sink is told, beside the stop flag the transfer watches,
// for tests that hand both to a download. Optionally raises the stop flag itself at the first call
// that reports data, and counts the calls that came after the flag was up. The sink runs on the
// thread of the transfer; read the record once the transfer has returned.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orrin::test {

struct ProgressCall {
  uint64_t current;
  uint64_t total;
};

struct ProgressRecorder {
  std::vector<ProgressCall> calls;
  std::atomic<bool> stopRequested{false};
  bool stopOnFirstData = false;
  size_t callsAfterStop = 0;

  // The sink to pass with `this` as its context.
  static void Sink(uint64_t current, uint64_t total, void* context);
};

}  // namespace orrin::test
