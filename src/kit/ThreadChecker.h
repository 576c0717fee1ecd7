#pragma once
// Asserts that state owned by one window thread is used on that thread only. A use from another
// thread is a data race on the control tree, so it stops the process with a message naming the
// operation, in every build.

#include <thread>

namespace orrin::kit {

class ThreadChecker {
 public:
  // From now on only the calling thread may pass Check.
  void Bind() { owner_ = std::this_thread::get_id(); }
  [[nodiscard]] bool IsBound() const { return owner_ != std::thread::id{}; }
  [[nodiscard]] bool IsOwnerThread() const { return !IsBound() || owner_ == std::this_thread::get_id(); }
  // Aborts when bound to another thread.
  void Check(const char* operation) const;

 private:
  std::thread::id owner_{};
};

}  // namespace orrin::kit
