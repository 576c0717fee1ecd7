#pragma once
// The event reporter that every part of the library calls: Report(action, actionMsg) names one
// event ("SDK_OpenLoginPageSync", "API_NormalLogin") with its result word ("Success" or an errno).
//
// Reports go to the report sink. No sink is installed yet, so a report builds nothing and sends
// nothing; the statistics sender takes the sink's place once it exists. Tests install a recording
// sink to see which events a flow reports. Report never fails and never blocks the caller.

#include <string>

namespace orrin::stats {

// Receives every reported event (any thread).
class IReportSink {
 public:
  virtual ~IReportSink() = default;
  virtual void OnReport(const std::wstring& action, const std::wstring& actionMsg) = 0;
};

class StaticWrapper {
 public:
  static StaticWrapper& Instance();
  virtual ~StaticWrapper() = default;

  virtual void Report(const std::wstring& action, const std::wstring& actionMsg);
  // Rebuilds the common report parameters from the session's statistic block.
  void ReloadParams();

  // Installs `sink` (null removes it). The caller keeps it alive while it is installed.
  void SetSink(IReportSink* sink);

 private:
  StaticWrapper() = default;
};

}  // namespace orrin::stats
