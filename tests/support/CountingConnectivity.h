#pragma once
// A connectivity source for tests: answers what the test says and counts how often it was asked.
// The answer and the count are atomics, so the test may change the answer while another thread asks.

#include <atomic>

#include "platform/IConnectivity.h"

namespace orrin::test {

class CountingConnectivity final : public platform::IConnectivity {
 public:
  explicit CountingConnectivity(bool connected) : connected_(connected) {}
  [[nodiscard]] bool IsConnected() const override {
    ++asked_;
    return connected_.load();
  }
  void SetConnected(bool connected) { connected_ = connected; }
  [[nodiscard]] int Asked() const { return asked_.load(); }

 private:
  std::atomic<bool> connected_;
  mutable std::atomic<int> asked_{0};
};

}  // namespace orrin::test
