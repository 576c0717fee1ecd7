#pragma once
// The message queue of one thread: messages posted to its windows, tasks handed to it by other
// threads, its windows' timers and the windows waiting to be painted.
//
// Threading: any thread may post messages and tasks; everything else that changes the queue
// (timers, paints, taking messages) belongs to the owning thread. The reading calls (IsIdle,
// WaitUntilIdle, NextTimerDue) may come from any thread. One mutex guards the shared part; tasks
// and window procedures run without it.
//
// Order of delivery: tasks first (each run on the way, answered with a WM_NULL for nobody so that
// a loop checks its condition again), then posted messages in order,
// then a pending quit, then paints, then due timers. A timer that fell behind fires once and keeps
// its phase; periods below 10 ms run at 10 ms, as on the native system. Waiting for the next
// message goes through the active clock, so timers follow virtual time in tests.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class ThreadQueue {
 public:
  // The queue of the calling thread, made on first use. When the thread ends, its remaining
  // windows are destroyed and the queue refuses further posts.
  [[nodiscard]] static std::shared_ptr<ThreadQueue> Current();

  ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  [[nodiscard]] bool IsOwnerThread() const { return owner_ == std::this_thread::get_id(); }
  [[nodiscard]] std::thread::id OwnerThread() const { return owner_; }

  // Any thread. False once the owning thread has ended.
  [[nodiscard]] bool Post(const MSG& message);
  [[nodiscard]] bool PostTask(std::function<void()> task);
  void PostQuit(int exitCode);

  // Owner thread only.
  void SetTimer(HWND window, UINT_PTR id, platform::Millis period);
  bool KillTimer(HWND window, UINT_PTR id);
  void Invalidate(HWND window);
  // Drops a pending paint; returns whether one was pending.
  bool Validate(HWND window);
  // Forgets the timers and paints of a window that is going away.
  void ForgetWindow(HWND window);

  enum class Taken { Message, Quit, Nothing };
  // Takes the next message (running pending tasks first). With `wait` it blocks until one is
  // there; without, it answers Nothing when none is. With `remove` false the message stays.
  Taken Next(MSG& out, bool wait, bool remove);

  // Nesting of running message loops on this thread (owner thread only).
  void EnterLoop() { ++loopDepth_; }
  void LeaveLoop() { --loopDepth_; }
  [[nodiscard]] int LoopDepth() const { return loopDepth_; }

  // The last window-creation failure on this thread (owner thread only).
  void SetLastError(std::string text) { lastError_ = std::move(text); }
  [[nodiscard]] const std::string& LastError() const { return lastError_; }

  // Any thread: the owner waits for a message and nothing can be delivered now, or it has ended.
  [[nodiscard]] bool IsIdle() const;
  // Blocks for at most `realTimeout` of real time until IsIdle().
  [[nodiscard]] bool WaitUntilIdle(std::chrono::milliseconds realTimeout) const;
  // The earliest time a timer of this thread falls due.
  [[nodiscard]] std::optional<platform::Millis> NextTimerDue() const;

  // Called when the owning thread ends.
  void Close();

 private:
  struct Timer {
    HWND window;
    UINT_PTR id;
    platform::Millis period;
    platform::Millis due;
  };

  bool RunOneTask() ORRIN_REQUIRES(mutex_);
  bool TakeLocked(MSG& out, bool remove, Taken& taken) ORRIN_REQUIRES(mutex_);
  bool TakeDueTimerLocked(MSG& out, bool remove) ORRIN_REQUIRES(mutex_);
  [[nodiscard]] bool HasDeliverableLocked() const ORRIN_REQUIRES(mutex_);
  [[nodiscard]] std::optional<platform::Millis> NextDueLocked() const ORRIN_REQUIRES(mutex_);

  const std::thread::id owner_;
  mutable platform::Mutex mutex_;
  platform::CondVar wake_;                  // messages arrived or time moved
  mutable platform::CondVar stateChanged_;  // the owner started or stopped waiting
  std::deque<MSG> posted_ ORRIN_GUARDED_BY(mutex_);
  std::deque<std::function<void()>> tasks_ ORRIN_GUARDED_BY(mutex_);
  std::vector<Timer> timers_ ORRIN_GUARDED_BY(mutex_);
  std::vector<HWND> paints_ ORRIN_GUARDED_BY(mutex_);
  std::optional<int> quit_ ORRIN_GUARDED_BY(mutex_);
  bool waiting_ ORRIN_GUARDED_BY(mutex_) = false;
  bool closed_ ORRIN_GUARDED_BY(mutex_) = false;
  int loopDepth_ = 0;      // owner thread only
  std::string lastError_;  // owner thread only
};

}  // namespace orrin::kit
