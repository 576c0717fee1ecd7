#pragma once
// A mutex that clang's thread-safety analysis understands: members marked ORRIN_GUARDED_BY(m) may
// only be touched while `m` is held, and the compiler says so where it can see the access. With
// other compilers the marks are empty and this is a plain std::mutex. scripts/thread-safety runs
// the analysis over the whole tree.
//
// A lambda is analysed as a function of its own, which knows nothing of the locks its caller holds:
// a predicate that reads guarded members says what it needs, `[this]() ORRIN_REQUIRES(mutex_) {...}`.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ORRIN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORRIN_THREAD_ANNOTATION(x)
#endif

#define ORRIN_CAPABILITY(name) ORRIN_THREAD_ANNOTATION(capability(name))
#define ORRIN_SCOPED_CAPABILITY ORRIN_THREAD_ANNOTATION(scoped_lockable)
#define ORRIN_GUARDED_BY(m) ORRIN_THREAD_ANNOTATION(guarded_by(m))
#define ORRIN_REQUIRES(...) ORRIN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ORRIN_EXCLUDES(...) ORRIN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ORRIN_ACQUIRE(...) ORRIN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ORRIN_RELEASE(...) ORRIN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace orrin::platform {

class ORRIN_CAPABILITY("mutex") Mutex {
 public:
  void Lock() ORRIN_ACQUIRE() { mutex_.lock(); }
  void Unlock() ORRIN_RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;

  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction. Unlock() and Lock() let go of it for a stretch
// in between (a call out that must not run under it); the destructor releases it only when held.
class ORRIN_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ORRIN_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() ORRIN_RELEASE() {
    if (held_) {
      mutex_.Unlock();
    }
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() ORRIN_RELEASE() {
    mutex_.Unlock();
    held_ = false;
  }
  void Lock() ORRIN_ACQUIRE() {
    mutex_.Lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A std::condition_variable that waits on a Mutex, which the caller holds (through a MutexLock)
// and holds again when the wait returns. The waits are those of std::condition_variable: with a
// predicate they return once it is true (or, timed, the predicate's last value); without one they
// may also wake spuriously.
class CondVar {
 public:
  void NotifyOne() noexcept { cv_.notify_one(); }
  void NotifyAll() noexcept { cv_.notify_all(); }

  void Wait(Mutex& mutex) ORRIN_REQUIRES(mutex) {
    Adopted held(mutex);
    cv_.wait(held.lock);
  }
  template <class Predicate>
  void Wait(Mutex& mutex, Predicate ready) ORRIN_REQUIRES(mutex) {
    Adopted held(mutex);
    cv_.wait(held.lock, std::move(ready));
  }
  template <class Rep, class Period>
  std::cv_status WaitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& timeout) ORRIN_REQUIRES(mutex) {
    Adopted held(mutex);
    return cv_.wait_for(held.lock, timeout);
  }
  template <class Rep, class Period, class Predicate>
  bool WaitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& timeout, Predicate ready) ORRIN_REQUIRES(mutex) {
    Adopted held(mutex);
    return cv_.wait_for(held.lock, timeout, std::move(ready));
  }
  template <class Clock, class Duration, class Predicate>
  bool WaitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline, Predicate ready)
      ORRIN_REQUIRES(mutex) {
    Adopted held(mutex);
    return cv_.wait_until(held.lock, deadline, std::move(ready));
  }

 private:
  // The caller's hold on the mutex, lent to the standard wait for its duration and given back
  // (never unlocked here) however the wait ends, a throwing predicate included.
  struct Adopted {
    explicit Adopted(Mutex& mutex) : lock(mutex.mutex_, std::adopt_lock) {}
    ~Adopted() { lock.release(); }
    Adopted(const Adopted&) = delete;
    Adopted& operator=(const Adopted&) = delete;

    std::unique_lock<std::mutex> lock;
  };

  std::condition_variable cv_;
};

}  // namespace orrin::platform
