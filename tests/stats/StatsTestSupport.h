#pragma once
// Shared pieces of the statistics tests: machine descriptors under the test's control, checksums
// computed independently of the library, and a bounded wait for an effect of another thread.
//
// Every test program that links this file runs with XDG_CACHE_HOME pointing at a fresh temporary
// folder, so the process-wide machine identifier never writes to the user's real cache.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IMachineDescriptors.h"

namespace orrin::stats::test {

// Gives the readings in order, then the last one again; counts the reads.
class FakeDescriptors final : public platform::IMachineDescriptors {
 public:
  explicit FakeDescriptors(std::vector<platform::MachineDescriptors> readings) : readings_(std::move(readings)) {}
  [[nodiscard]] platform::MachineDescriptors Read() const override;
  [[nodiscard]] int Reads() const { return reads_.load(); }

 private:
  std::vector<platform::MachineDescriptors> readings_;
  mutable std::atomic<int> reads_{0};
};

// A complete set of descriptors; `seed` makes the adapter and machine id differ between machines.
[[nodiscard]] platform::MachineDescriptors SomeMachine(int seed = 1);

// CRC-8/MAXIM, bit by bit, as two lower-case hexadecimal digits.
[[nodiscard]] std::string BitwiseCrc8MaximHex(std::string_view bytes);
// MD5 through an EVP digest context, as 32 upper-case hexadecimal digits.
[[nodiscard]] std::string ContextMd5UpperHex(std::string_view bytes);

// Polls `condition` until it holds or `timeout` of real time has passed; returns the last answer.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds{5});

}  // namespace orrin::stats::test
