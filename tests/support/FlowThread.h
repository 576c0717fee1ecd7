#pragma once
// A flow of SDK windows run on a thread of its own, as an asynchronous page opener runs it, for
// tests that drive its windows from the test thread. A flow still running when the object goes is
// closed (its background windows get WM_CLOSE); one that even then does not end within 10 seconds
// is left behind and fails the test, so that a hung flow never hangs the run.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "kit/WindowTypes.h"
#include "ui/framework/WndKind.h"

namespace orrin::test {

class FlowThread {
 public:
  // Runs `body`, which runs the flow's modal loop somewhere inside.
  explicit FlowThread(std::function<void()> body);
  // Runs RunBackgroundWindow(host, kind, argument).
  FlowThread(HWND host, ui::WndKind kind, kit::LPARAM argument = 0);
  // Virtual: a fixture owns the flows of its own kinds (a subclass) through this class.
  virtual ~FlowThread();
  FlowThread(const FlowThread&) = delete;
  FlowThread& operator=(const FlowThread&) = delete;

  // Waits at most `watchdog` of real time for the flow to end.
  [[nodiscard]] bool Join(std::chrono::milliseconds watchdog = std::chrono::seconds(10));
  [[nodiscard]] bool Ended() const;
  // RunBackgroundWindow's result (-1 for a body of its own); valid once the flow has ended.
  [[nodiscard]] int Code() const { return code_; }

 private:
  std::atomic<int> code_{-1};
  std::promise<void> finished_;
  std::future<void> done_ = finished_.get_future();
  std::thread thread_;
};

}  // namespace orrin::test
