#pragma once
// A mutex that clang's thread-safety analysis understands: members marked ORRIN_GUARDED_BY(m) may
// only be touched while `m` is held, and the compiler says so where it can see the access. With
// other compilers the marks are empty and this is a plain std::mutex.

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

namespace orrin::base {

class ORRIN_CAPABILITY("mutex") Mutex {
 public:
  void Lock() ORRIN_ACQUIRE() { mutex_.lock(); }
  void Unlock() ORRIN_RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Holds a Mutex for the lifetime of the object.
class ORRIN_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ORRIN_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() ORRIN_RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace orrin::base
