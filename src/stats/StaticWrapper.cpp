/*
 * Turns each reported event into a report URL queued with the statistics sender, after showing the
 * event to an optional sink. The base URL and a shared, immutable parameter list are read together
 * under mutex_. The address is then built from those copies outside the lock.
 */
#include "stats/StaticWrapper.h"

#include <atomic>
#include <utility>

#include "base/Text.h"
#include "base/SdkVersion.h"
#include "stats/MachineIds.h"
#include "stats/NeverDestroyed.h"
#include "stats/Stats.h"

namespace orrin::stats {

namespace {

// Atomic, so SetSink and Report need no lock; the release store and acquire load make a sink's
// setup visible to the thread that reports.
std::atomic<IReportSink*> g_sink{nullptr};

}  // namespace

StaticWrapper& StaticWrapper::Instance() {
  static NeverDestroyed<StaticWrapper> instance;
  return instance.Get();
}

// Starts with an empty list, so Send can dereference params_ before any ReloadParams call.
StaticWrapper::StaticWrapper() : params_(std::make_shared<const ReportParams>()) {}

void StaticWrapper::Report(const std::wstring& action, const std::wstring& actionMsg) {
  try {
    if (IReportSink* sink = g_sink.load(std::memory_order_acquire)) {
      sink->OnReport(action, actionMsg);
    }
    Send(action, actionMsg);
  } catch (...) {
    // A report that cannot be built (out of memory) is lost; the caller never hears of it.
  }
}

void StaticWrapper::Send(const std::wstring& action, const std::wstring& actionMsg) const {
  std::wstring baseUrl;
  std::shared_ptr<const ReportParams> params;
  {
    platform::MutexLock guard(mutex_);
    baseUrl = baseUrl_;
    params = params_;
  }
  if (baseUrl.empty()) {
    return;  // before the SDK init call there is nowhere to send to
  }
  const std::wstring mid = base::Utf8ToWide(GetMid());
  const std::wstring mid2 = base::Utf8ToWide(GetMid2());
  const ReportFields fields{baseUrl, action, actionMsg, base::kSdkVersion, mid, mid2};
  StatsUtils::Stats::Instance().Send(BuildReportUrl(fields, *params));
}

void StaticWrapper::SetBaseUrl(const std::wstring& url) {
  platform::MutexLock guard(mutex_);
  baseUrl_ = url;
}

std::wstring StaticWrapper::BaseUrl() const {
  platform::MutexLock guard(mutex_);
  return baseUrl_;
}

void StaticWrapper::ReloadParams(const SdkStatisticConfig& statistic) {
  // Built before the lock is taken, so the mutex is held only for the pointer swap.
  auto params = std::make_shared<const ReportParams>(ParamsFromStatistic(statistic));
  platform::MutexLock guard(mutex_);
  params_ = std::move(params);
}

void StaticWrapper::SetSink(IReportSink* sink) { g_sink.store(sink, std::memory_order_release); }

}  // namespace orrin::stats
