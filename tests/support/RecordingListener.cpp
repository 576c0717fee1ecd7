/*
 * Turns each listener call into a text line, appended under a mutex, and wakes waiters through a
 * condition variable so a test can block until a given line appears.
 */
#include "support/RecordingListener.h"

#include <algorithm>

namespace orrin::test {

namespace {

// Keeps ASCII code units and writes '?' for any other unit, so UTF-16 texts compare as plain
// strings; a null pointer gives an empty string.
std::string Ascii(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return out;
}

}  // namespace

void RecordingListener::OnPayResult(int status, const char16_t* orderId, const char16_t* productId) {
  Record("OnPayResult(" + std::to_string(status) + ", " + Ascii(orderId) + ", " + Ascii(productId) + ")");
}

std::vector<std::string> RecordingListener::Calls() const {
  std::lock_guard guard(mutex_);
  return calls_;
}

void RecordingListener::Clear() {
  std::lock_guard guard(mutex_);
  calls_.clear();
}

bool RecordingListener::WaitForCall(const std::string& call, std::chrono::milliseconds watchdog) const {
  std::unique_lock lock(mutex_);
  // The predicate searches the whole record, so a call recorded before the wait began also counts.
  return recorded_.wait_for(lock, watchdog, [&] { return std::ranges::find(calls_, call) != calls_.end(); });
}

void RecordingListener::Record(std::string call) {
  {
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
  }
  // Notifying after the lock is released lets a woken waiter take the mutex at once.
  recorded_.notify_all();
}

}  // namespace orrin::test
