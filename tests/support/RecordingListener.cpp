#include "support/RecordingListener.h"

namespace orrin::test {

namespace {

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

void RecordingListener::Record(std::string call) {
  std::lock_guard guard(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace orrin::test
