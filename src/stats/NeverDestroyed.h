#pragma once
// Storage for a process-wide object that is built on first use and never destroyed.
//
// The statistics singletons must outlive every thread that may still use them while the process
// exits (report threads are detached), so their destructors must never run. A function-local
// `static NeverDestroyed<T>` is built once, thread-safely, by the first caller; having no destructor
// of its own, it leaves the object alone at exit.

#include <new>
#include <utility>

namespace orrin::stats {

template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& Get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace orrin::stats
