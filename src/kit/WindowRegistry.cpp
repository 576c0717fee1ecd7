/*
 * Implements the window table. Every method takes the mutex for its whole body and returns copies
 * or handle lists, so callers never keep references into the map. Add issues keys from a counter
 * that only grows, and the listing methods skip Dead records, which stay in the map until Erase
 * runs after the final message.
 */
#include "kit/WindowRegistry.h"

#include <set>

namespace orrin::kit {

namespace {

// Handles are spaced so that a small integer or a near-miss pointer is never mistaken for one.
constexpr uintptr_t kHandleStep = 0x10;

}  // namespace

WindowRegistry& WindowRegistry::Instance() {
  // A function-local static built on first use; the constructor is private, so this is the only
  // instance.
  static WindowRegistry registry;
  return registry;
}

HWND WindowRegistry::Add(WindowRecord record) {
  platform::MutexLock guard(mutex_);
  // Each Add returns the current counter and advances it by kHandleStep, so keys stay distinct,
  // rise with creation order and are never issued again, even after Erase.
  const uintptr_t key = nextKey_;
  nextKey_ += kHandleStep;
  windows_.emplace(key, std::move(record));
  return reinterpret_cast<HWND>(key);
}

void WindowRegistry::Erase(HWND handle) {
  platform::MutexLock guard(mutex_);
  windows_.erase(Key(handle));
  // Erasing the active window clears the active handle, so Active does not keep returning an
  // erased handle.
  if (active_ == handle) {
    active_ = nullptr;
  }
}

std::optional<WindowRecord> WindowRegistry::Find(HWND handle) const {
  platform::MutexLock guard(mutex_);
  auto it = windows_.find(Key(handle));
  if (it == windows_.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::optional<WindowRecord> WindowRegistry::FindLive(HWND handle) const {
  platform::MutexLock guard(mutex_);
  auto it = windows_.find(Key(handle));
  if (it == windows_.end() || it->second.life == WindowLife::Dead) {
    return std::nullopt;
  }
  return it->second;
}

std::vector<HWND> WindowRegistry::LiveHandles() const {
  platform::MutexLock guard(mutex_);
  std::vector<HWND> handles;
  for (const auto& [key, record] : windows_) {
    if (record.life != WindowLife::Dead) {
      handles.push_back(reinterpret_cast<HWND>(key));
    }
  }
  return handles;
}

std::vector<HWND> WindowRegistry::OwnedBy(HWND owner) const {
  platform::MutexLock guard(mutex_);
  std::vector<HWND> handles;
  for (const auto& [key, record] : windows_) {
    // A null owner matches nothing, so windows without an owner are never listed as owned by null.
    if (record.life != WindowLife::Dead && record.owner == owner && owner != nullptr) {
      handles.push_back(reinterpret_cast<HWND>(key));
    }
  }
  return handles;
}

std::vector<std::shared_ptr<ThreadQueue>> WindowRegistry::QueuesWithWindows() const {
  platform::MutexLock guard(mutex_);
  // The set drops duplicates by queue address, so a thread with several live windows appears once,
  // at the position of its earliest live window.
  std::set<ThreadQueue*> seen;
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  for (const auto& [key, record] : windows_) {
    if (record.life != WindowLife::Dead && seen.insert(record.queue.get()).second) {
      queues.push_back(record.queue);
    }
  }
  return queues;
}

std::vector<HWND> WindowRegistry::WindowsOf(const ThreadQueue& queue) const {
  platform::MutexLock guard(mutex_);
  std::vector<HWND> handles;
  for (const auto& [key, record] : windows_) {
    if (record.life != WindowLife::Dead && record.queue.get() == &queue) {
      handles.push_back(reinterpret_cast<HWND>(key));
    }
  }
  return handles;
}

HWND WindowRegistry::Active() const {
  platform::MutexLock guard(mutex_);
  return active_;
}

void WindowRegistry::SetActive(HWND handle) {
  platform::MutexLock guard(mutex_);
  active_ = handle;
}

}  // namespace orrin::kit
