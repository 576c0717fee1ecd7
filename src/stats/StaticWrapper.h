#pragma once
// The event reporter that every part of the library calls: Report(action, actionMsg) names one
// event ("SDK_OpenLoginPageSync", "API_NormalLogin") with its result word ("Success" or an errno).
//
// Each report becomes one GET to the statistics address (see ReportUrl.h for its query), queued for
// the statistics sender's thread (Stats.h), which sends the reports in order. Until the SDK init call has given an
// address the base URL is empty and reports send nothing. An installed report sink also sees every report as (action,
// actionMsg); tests use it to see which events a flow reports.
//
// Threading: all members may be called from any thread. The base URL and the parameter list are
// guarded by one mutex; a report copies both under it and builds its address outside, so a
// concurrent ReloadParams replaces the list without disturbing reports being built. Report never
// fails, never throws and never waits for the network.

#include <memory>
#include <string>

#include "base/IEventSink.h"
#include "platform/Mutex.h"
#include "stats/ReportUrl.h"

namespace orrin::stats {

template <typename T>
class NeverDestroyed;

// Receives every reported event (any thread).
class IReportSink {
 public:
  virtual ~IReportSink() = default;
  virtual void OnReport(const std::wstring& action, const std::wstring& actionMsg) = 0;
};

class StaticWrapper : public base::IEventSink {
 public:
  // Created on first use and never destroyed: reports may come from threads while the process exits.
  // The library installs it as the event sink of the layers below (base::ReportEvent) at start.
  static StaticWrapper& Instance();
  virtual ~StaticWrapper() = default;

  void Report(const std::wstring& action, const std::wstring& actionMsg) override;
  // Sets the statistics address that reports go to (empty until the SDK init call gave one).
  void SetBaseUrl(const std::wstring& url);
  [[nodiscard]] std::wstring BaseUrl() const;
  // Rebuilds the common report parameters from the host's statistic block; the next report carries
  // the new values, and a field that became empty is no longer sent.
  void ReloadParams(const SdkStatisticConfig& statistic);

  // Installs `sink` (null removes it). The caller keeps it alive while it is installed.
  void SetSink(IReportSink* sink);

 private:
  friend class NeverDestroyed<StaticWrapper>;
  StaticWrapper();

  void Send(const std::wstring& action, const std::wstring& actionMsg) const;

  mutable platform::Mutex mutex_;
  std::wstring baseUrl_ ORRIN_GUARDED_BY(mutex_);
  std::shared_ptr<const ReportParams> params_ ORRIN_GUARDED_BY(mutex_);  // replaced whole, never changed
};

}  // namespace orrin::stats
