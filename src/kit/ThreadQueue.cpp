/*
 * Implements a thread's queue. Any thread appends messages and tasks under mutex_ and signals
 * wake_. The owner's loop calls Next, which runs a task, takes one deliverable item in a fixed
 * order, or waits on the active clock until something is deliverable or the next timer is due.
 * waiting_ and stateChanged_ let other threads see when the owner has blocked with nothing to do.
 * A thread-local holder creates the queue on first use; when the thread exits, it destroys the
 * thread's windows before closing the queue, after which posts fail.
 */
#include "kit/ThreadQueue.h"

#include <algorithm>
#include <exception>

#include "base/CSdkLogger.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

namespace {

using platform::Millis;

// Any shorter period passed to SetTimer is raised to this.
constexpr Millis kMinimumTimerPeriod{10};
// Without a timer the owner still wakes now and then; harmless, and it keeps every deadline finite.
constexpr Millis kIdleWakeInterval{std::chrono::hours{1}};

// Owns the calling thread's queue; at the thread's end its windows go first, then the queue closes.
struct CurrentQueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~CurrentQueueHolder() {
    if (!queue) {
      return;
    }
    // Windows are destroyed while the queue is still open, before Close discards everything
    // pending.
    DestroyWindowsOfThread(*queue);
    queue->Close();
  }
};

thread_local CurrentQueueHolder t_current;

platform::Millis Now() { return platform::ActiveClock().Now(); }

}  // namespace

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
  // No lock is needed because t_current is thread-local.
  if (!t_current.queue) {
    t_current.queue = std::make_shared<ThreadQueue>();
  }
  return t_current.queue;
}

ThreadQueue::ThreadQueue() : owner_(std::this_thread::get_id()) {}

bool ThreadQueue::Post(const MSG& message) {
  platform::MutexLock guard(mutex_);
  if (closed_) {
    return false;
  }
  posted_.push_back(message);
  // The caller's time stamp is replaced by the active clock's time of posting.
  posted_.back().time = Now().count();
  wake_.NotifyAll();
  return true;
}

bool ThreadQueue::PostTask(std::function<void()> task) {
  platform::MutexLock guard(mutex_);
  if (closed_) {
    return false;
  }
  tasks_.push_back(std::move(task));
  wake_.NotifyAll();
  return true;
}

void ThreadQueue::PostQuit(int exitCode) {
  platform::MutexLock guard(mutex_);
  // Not refused after Close. A later quit replaces the exit code of a pending one, so at most one
  // quit is pending.
  quit_ = exitCode;
  wake_.NotifyAll();
}

void ThreadQueue::SetTimer(HWND window, UINT_PTR id, Millis period) {
  // For example, a period of 0 becomes 10 ms, first due 10 ms from now. Setting an existing window
  // and id pair replaces that timer and restarts its phase.
  period = std::max(period, kMinimumTimerPeriod);
  platform::MutexLock guard(mutex_);
  const Timer timer{window, id, period, Now() + period};
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it != timers_.end()) {
    *it = timer;
  } else {
    timers_.push_back(timer);
  }
  wake_.NotifyAll();
}

bool ThreadQueue::KillTimer(HWND window, UINT_PTR id) {
  platform::MutexLock guard(mutex_);
  const auto removed = std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
  return removed > 0;
}

void ThreadQueue::Invalidate(HWND window) {
  platform::MutexLock guard(mutex_);
  // At most one pending paint per window; the owner is woken only for a new one.
  if (std::find(paints_.begin(), paints_.end(), window) == paints_.end()) {
    paints_.push_back(window);
    wake_.NotifyAll();
  }
}

bool ThreadQueue::Validate(HWND window) {
  platform::MutexLock guard(mutex_);
  return std::erase(paints_, window) > 0;
}

void ThreadQueue::ForgetWindow(HWND window) {
  platform::MutexLock guard(mutex_);
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
  std::erase(paints_, window);
}

ThreadQueue::Taken ThreadQueue::Next(MSG& out, bool wait, bool remove) {
  platform::MutexLock lock(mutex_);
  for (;;) {
    // A task runs and is removed even when `remove` is false, so peeking also runs tasks.
    if (RunOneTask()) {
      // A task may have ended what the caller's loop waits for (a window it destroyed), so the
      // loop gets a WM_NULL to look again.
      out = MSG{nullptr, WM_NULL, 0, 0, Now().count()};
      return Taken::Message;
    }
    Taken taken = Taken::Nothing;
    if (TakeLocked(out, remove, taken)) {
      return taken;
    }
    if (!wait) {
      return Taken::Nothing;
    }
    waiting_ = true;
    // Announced before sleeping so that WaitUntilIdle callers re-check.
    stateChanged_.NotifyAll();
    // Waits until the earliest timer falls due, even one already overdue, or an hour ahead when
    // there is none. The loop then looks again, because the wait may also end at the deadline.
    const Millis deadline = NextDueLocked().value_or(Now() + kIdleWakeInterval);
    platform::ActiveClock().WaitUntil(mutex_, wake_, deadline,
                                      [this]() ORRIN_REQUIRES(mutex_) { return HasDeliverableLocked(); });
    waiting_ = false;
  }
}

// Runs the oldest task without the lock. A task that throws is logged and dropped: it must not
// unwind through the thread's message loop.
bool ThreadQueue::RunOneTask() {
  if (tasks_.empty()) {
    return false;
  }
  // Moved out and popped before unlocking, so posts made by the task itself do not disturb it and
  // cannot deadlock.
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  mutex_.Unlock();
  try {
    task();
  } catch (const std::exception& error) {
    SDK_LOG_ERROR("Window thread task failed: %s", error.what());
  } catch (...) {
    SDK_LOG_ERROR("Window thread task failed with an unknown exception");
  }
  // Relocked because the caller's MutexLock still expects to own the mutex.
  mutex_.Lock();
  return true;
}

bool ThreadQueue::TakeLocked(MSG& out, bool remove, Taken& taken) {
  // Message unless the quit case overrides it; the result is false only when nothing is
  // deliverable now.
  taken = Taken::Message;
  if (!posted_.empty()) {
    out = posted_.front();
    if (remove) {
      posted_.pop_front();
    }
    return true;
  }
  if (quit_) {
    out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(*quit_), 0, Now().count()};
    if (remove) {
      quit_.reset();
    }
    taken = Taken::Quit;
    return true;
  }
  if (!paints_.empty()) {
    // A paint is taken out when it is delivered, so a window that does not paint is not asked again.
    out = MSG{paints_.front(), WM_PAINT, 0, 0, Now().count()};
    if (remove) {
      paints_.erase(paints_.begin());
    }
    return true;
  }
  return TakeDueTimerLocked(out, remove);
}

bool ThreadQueue::TakeDueTimerLocked(MSG& out, bool remove) {
  const Millis now = Now();
  auto earliest = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Strict '<' keeps the earlier timer in the vector when two are due at the same time.
    if (it->due <= now && (earliest == timers_.end() || it->due < earliest->due)) {
      earliest = it;
    }
  }
  if (earliest == timers_.end()) {
    return false;
  }
  out = MSG{earliest->window, WM_TIMER, earliest->id, 0, now.count()};
  if (remove) {
    // Missed periods are not made up: the next tick is the first period boundary after now.
    const auto missed = (now - earliest->due) / earliest->period;
    // For example, with period 100, due 1000 and now 1250, missed is 2 and due becomes 1300. When
    // now equals due, the timer advances by one period.
    earliest->due += earliest->period * (missed + 1);
  }
  return true;
}

// Serves as the wait predicate in Next and decides idleness.
bool ThreadQueue::HasDeliverableLocked() const {
  if (!tasks_.empty() || !posted_.empty() || quit_ || !paints_.empty()) {
    return true;
  }
  const auto due = NextDueLocked();
  return due && *due <= Now();
}

// Counts timers that are not yet due, and gives nothing when there are none.
std::optional<Millis> ThreadQueue::NextDueLocked() const {
  std::optional<Millis> earliest;
  for (const Timer& timer : timers_) {
    if (!earliest || timer.due < *earliest) {
      earliest = timer.due;
    }
  }
  return earliest;
}

bool ThreadQueue::IsIdle() const {
  platform::MutexLock guard(mutex_);
  // A closed queue counts as idle, so waiters do not hang after the thread ends.
  return closed_ || (waiting_ && !HasDeliverableLocked());
}

bool ThreadQueue::WaitUntilIdle(std::chrono::milliseconds realTimeout) const {
  platform::MutexLock lock(mutex_);
  return stateChanged_.WaitFor(mutex_, realTimeout, [this]() ORRIN_REQUIRES(mutex_) {
    return closed_ || (waiting_ && !HasDeliverableLocked());
  });
}

std::optional<Millis> ThreadQueue::NextTimerDue() const {
  platform::MutexLock guard(mutex_);
  return NextDueLocked();
}

void ThreadQueue::Close() {
  platform::MutexLock guard(mutex_);
  // After this, Post and PostTask refuse. A pending quit is kept, and stateChanged_ wakes any
  // WaitUntilIdle caller.
  closed_ = true;
  posted_.clear();
  tasks_.clear();
  timers_.clear();
  paints_.clear();
  stateChanged_.NotifyAll();
}

}  // namespace orrin::kit
