#pragma once
// The process-wide table of windows behind the handles the kit issues.
//
// Handles are never reused, so a stale handle stays invalid. A window's record lives from its
// creation until its final message; `life` tells whether the handle still counts as a window.
// Threading: one mutex guards the table; the kit never holds it while it calls a window procedure,
// the backend or a queue.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/IWindowProc.h"
#include "kit/ThreadQueue.h"
#include "kit/WindowTypes.h"
#include "platform/Mutex.h"

namespace orrin::kit {

class PaintManager;

enum class WindowLife {
  Alive,       // a window
  Destroying,  // between DestroyWindow and the end of its WM_DESTROY: still a window
  Dead,        // gone; only the final message is outstanding
};

struct WindowRecord {
  std::shared_ptr<ThreadQueue> queue;  // of the owning thread
  IWindowProc* proc = nullptr;
  PaintManager* paintManager = nullptr;
  std::wstring className;
  std::wstring title;
  UINT style = 0;  // without the visible and disabled bits, which the flags below hold
  UINT exStyle = 0;
  RECT rect{};
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  HWND owner = nullptr;
  WindowLife life = WindowLife::Alive;
  int dispatchDepth = 0;      // window procedure calls in progress
  bool finalPending = false;  // the final message waits for those calls to return
};

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  [[nodiscard]] HWND Add(WindowRecord record);
  void Erase(HWND handle);

  // Calls `change(record)` under the lock. False when the handle was never issued or is erased.
  template <typename Change>
  bool Update(HWND handle, Change&& change) {
    platform::MutexLock guard(mutex_);
    auto it = windows_.find(Key(handle));
    if (it == windows_.end()) {
      return false;
    }
    change(it->second);
    return true;
  }

  // A copy of the record, whatever its life.
  [[nodiscard]] std::optional<WindowRecord> Find(HWND handle) const;
  // A copy of the record of a handle that is still a window.
  [[nodiscard]] std::optional<WindowRecord> FindLive(HWND handle) const;
  // Live windows in creation order.
  [[nodiscard]] std::vector<HWND> LiveHandles() const;
  // Live windows whose owner is `owner`.
  [[nodiscard]] std::vector<HWND> OwnedBy(HWND owner) const;
  // The queues of the threads that own at least one live window.
  [[nodiscard]] std::vector<std::shared_ptr<ThreadQueue>> QueuesWithWindows() const;
  // Live windows of the thread of `queue`.
  [[nodiscard]] std::vector<HWND> WindowsOf(const ThreadQueue& queue) const;

  // The window that was activated last and has not been deactivated since.
  [[nodiscard]] HWND Active() const;
  void SetActive(HWND handle);

 private:
  WindowRegistry() = default;
  static uintptr_t Key(HWND handle) { return reinterpret_cast<uintptr_t>(handle); }

  mutable platform::Mutex mutex_;
  std::map<uintptr_t, WindowRecord> windows_ ORRIN_GUARDED_BY(mutex_);  // keys grow with creation order
  uintptr_t nextKey_ ORRIN_GUARDED_BY(mutex_) = 0x10010;
  HWND active_ ORRIN_GUARDED_BY(mutex_) = nullptr;
};

}  // namespace orrin::kit
