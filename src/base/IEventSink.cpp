/*
 * Keeps the installed sink in one atomic pointer; ReportEvent forwards each event to it, or drops
 * the event while none is installed.
 */
#include "base/IEventSink.h"

#include <atomic>

namespace orrin::base {

namespace {

std::atomic<IEventSink*> g_eventSink{nullptr};

}  // namespace

void SetEventSink(IEventSink* sink) { g_eventSink.store(sink, std::memory_order_release); }

void ReportEvent(const std::wstring& action, const std::wstring& actionMsg) {
  if (IEventSink* sink = g_eventSink.load(std::memory_order_acquire)) {
    sink->Report(action, actionMsg);
  }
}

}  // namespace orrin::base
