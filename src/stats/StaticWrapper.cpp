#include "stats/StaticWrapper.h"

#include <atomic>

namespace orrin::stats {

namespace {

std::atomic<IReportSink*> g_sink{nullptr};

}  // namespace

StaticWrapper& StaticWrapper::Instance() {
  static StaticWrapper wrapper;
  return wrapper;
}

void StaticWrapper::Report(const std::wstring& action, const std::wstring& actionMsg) {
  if (IReportSink* sink = g_sink.load(std::memory_order_acquire)) {
    sink->OnReport(action, actionMsg);
  }
}

void StaticWrapper::ReloadParams() {
  // The parameters only matter to the statistics sender, which is not part of the library yet.
}

void StaticWrapper::SetSink(IReportSink* sink) { g_sink.store(sink, std::memory_order_release); }

}  // namespace orrin::stats
