/*
 * Appends each progress call to the recorder given as context and, when asked, raises the stop
 * flag at the first call with data.
 */
#include "support/ProgressRecorder.h"

namespace orrin::test {

void ProgressRecorder::Sink(uint64_t current, uint64_t total, void* context) {
  auto* self = static_cast<ProgressRecorder*>(context);
  if (self->stopRequested.load()) {
    ++self->callsAfterStop;
  }
  self->calls.push_back({current, total});
  if (self->stopOnFirstData && current > 0) {
    self->stopRequested.store(true);
  }
}

}  // namespace orrin::test
