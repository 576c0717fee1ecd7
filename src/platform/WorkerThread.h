#pragma once
// A thread whose end can be awaited with a time limit on the active clock.
//
// The thread's body never touches this object: it only signals a shared "ended" event, so the
// owner may give up waiting and drop the object while the thread still runs (it is then detached).

#include <functional>
#include <memory>
#include <thread>

#include "platform/ManualResetEvent.h"

namespace orrin::platform {

class WorkerThread {
 public:
  // Starts `body` on a new thread; null when the system cannot start one.
  [[nodiscard]] static std::unique_ptr<WorkerThread> Start(std::function<void()> body);

  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // True when the thread ended within `timeout`; it is then joined.
  bool WaitForEnd(Millis timeout);
  [[nodiscard]] bool HasEnded() const { return ended_->IsSet(); }
  [[nodiscard]] bool IsCurrentThread() const { return thread_.get_id() == std::this_thread::get_id(); }

 private:
  WorkerThread() : ended_(std::make_shared<ManualResetEvent>()) {}

  std::shared_ptr<ManualResetEvent> ended_;
  std::thread thread_;
};

// Starts `body` on a detached thread. Returns false when the system cannot start one.
[[nodiscard]] bool StartDetachedThread(std::function<void()> body);

// Milliseconds since an arbitrary start, from the active clock.
[[nodiscard]] uint64_t TickCount();

}  // namespace orrin::platform
