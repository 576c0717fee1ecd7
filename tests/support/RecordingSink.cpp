/*
 * Stores each report as UTF-8 "action/actionMsg" under one mutex, which every reader takes too.
 */
#include "support/RecordingSink.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"

namespace orrin::test {

void RecordingSink::OnReport(const std::wstring& action, const std::wstring& actionMsg) {
  std::lock_guard guard(mutex_);
  events_.push_back(base::WideToUtf8(action) + "/" + base::WideToUtf8(actionMsg));
}

std::vector<std::string> RecordingSink::Events() const {
  std::lock_guard guard(mutex_);
  return events_;
}

int RecordingSink::Count(std::string_view action) const {
  std::lock_guard guard(mutex_);
  return static_cast<int>(std::ranges::count_if(events_, [&](const std::string& event) {
    // Requires the action and then the separator: with action "login", "login/x" counts but
    // "loginx/x" and "log/x" do not.
    return event.size() > action.size() && event.starts_with(action) && event[action.size()] == '/';
  }));
}

std::vector<std::string> RecordingSink::Take() {
  std::lock_guard guard(mutex_);
  // Swaps in an empty list under the lock, so no report falls between the copy and the clear.
  return std::exchange(events_, {});
}

}  // namespace orrin::test
