#pragma once
// A report sink that records every reported event as "action/actionMsg", from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "stats/StaticWrapper.h"

namespace orrin::test {

class RecordingSink final : public stats::IReportSink {
 public:
  void OnReport(const std::wstring& action, const std::wstring& actionMsg) override;
  // Every event so far.
  [[nodiscard]] std::vector<std::string> Events() const;
  // Every event so far, forgetting them.
  std::vector<std::string> Take();
  // How many events of `action` were reported so far, whatever their message.
  [[nodiscard]] int Count(std::string_view action) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

}  // namespace orrin::test
