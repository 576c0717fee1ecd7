/*
 * Public message functions that route each call to the ThreadQueue of the window's owning thread,
 * found through WindowRegistry. Posting and tasks work from any thread. Sends and timers are
 * checked against the owner thread first. GetMessageW and PeekMessageW read the calling thread's
 * own queue, and RunMessageLoop pairs EnterLoop/LeaveLoop around them so nested loops can pass
 * WM_QUIT outward. The idle and timer queries walk every queue that has windows, for drivers
 * outside the window threads.
 */
#include "kit/MessageApi.h"

#include <algorithm>

#include "base/CSdkLogger.h"
#include "kit/ThreadQueue.h"
#include "kit/WindowApi.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"
#include "kit/WindowRegistry.h"

namespace orrin::kit {

namespace {

// Null when the handle is not a live registered window. Every per-window call below treats that as
// failure.
std::shared_ptr<ThreadQueue> QueueOf(HWND window) {
  const auto record = WindowRegistry::Instance().FindLive(window);
  return record ? record->queue : nullptr;
}

}  // namespace

bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) {
    // Thread message: it carries a null hwnd, so DispatchMessageW below delivers it to nobody.
    return ThreadQueue::Current()->Post(MSG{nullptr, message, wParam, lParam, 0});
  }
  const auto queue = QueueOf(window);
  return queue && queue->Post(MSG{window, message, wParam, lParam, 0});
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto queue = QueueOf(window);
  if (!queue) {
    return 0;
  }
  // The owner check comes before any dispatch, so the window procedure only ever runs on its own
  // thread.
  if (!queue->IsOwnerThread()) {
    SDK_LOG_ERROR("SendMessageW(%u) refused: window %p belongs to another thread; post instead", message,
                  static_cast<void*>(window));
    return 0;
  }
  // An empty dispatch result becomes 0.
  return DispatchToWindow(window, message, wParam, lParam).value_or(0);
}

void PostQuitMessage(int exitCode) { ThreadQueue::Current()->PostQuit(exitCode); }

bool GetMessageW(MSG* message) {
  MSG taken;
  const auto result = ThreadQueue::Current()->Next(taken, true, true);
  // The MSG is copied even for WM_QUIT, which lets a loop read the quit's exit code from wParam.
  if (message != nullptr) {
    *message = taken;
  }
  // Any result other than Message, WM_QUIT included, ends a GetMessageW loop.
  return result == ThreadQueue::Taken::Message;
}

bool PeekMessageW(MSG* message, UINT removeFlag) {
  MSG taken;
  const auto result = ThreadQueue::Current()->Next(taken, false, (removeFlag & PM_REMOVE) != 0);
  // When nothing was taken, `message` is left untouched.
  if (result == ThreadQueue::Taken::Nothing) {
    return false;
  }
  if (message != nullptr) {
    *message = taken;
  }
  return true;
}

LRESULT DispatchMessageW(const MSG* message) {
  // Messages without a window, such as thread messages, are dropped here with result 0.
  if (message == nullptr || message->hwnd == nullptr) {
    return 0;
  }
  return DispatchToWindow(message->hwnd, message->message, message->wParam, message->lParam).value_or(0);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs) {
  const auto queue = QueueOf(window);
  if (!queue) {
    return 0;
  }
  if (!queue->IsOwnerThread()) {
    RefuseForeignThread("SetTimer", window);
    return 0;
  }
  queue->SetTimer(window, id, platform::Millis{elapseMs});
  // The caller's own id is returned, so an id of 0 cannot be told apart from failure.
  return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
  const auto queue = QueueOf(window);
  if (!queue) {
    return false;
  }
  if (!queue->IsOwnerThread()) {
    // The result is what RefuseForeignThread returns for the refused call.
    return RefuseForeignThread("KillTimer", window);
  }
  return queue->KillTimer(window, id);
}

bool PostTaskToWindowThread(HWND window, std::function<void()> task) {
  const auto queue = QueueOf(window);
  return queue && queue->PostTask(std::move(task));
}

int RunMessageLoop() {
  auto queue = ThreadQueue::Current();
  queue->EnterLoop();
  MSG message;
  while (GetMessageW(&message)) {
    DispatchMessageW(&message);
  }
  // LoopDepth still counts this loop at this point. A depth above 1 means an enclosing loop
  // exists, so the quit is posted again for it.
  if (queue->LoopDepth() > 1) {
    PostQuitMessage(static_cast<int>(message.wParam));
  }
  queue->LeaveLoop();
  // `message` holds the WM_QUIT that ended the loop, and its wParam is the exit code.
  return static_cast<int>(message.wParam);
}

bool IsWindowThreadIdle(HWND window) {
  const auto queue = QueueOf(window);
  // An unknown or ended window reads as idle.
  return !queue || queue->IsIdle();
}

bool WaitForWindowThreadsIdle(std::chrono::milliseconds realTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  const auto current = ThreadQueue::Current();
  for (const auto& queue : WindowRegistry::Instance().QueuesWithWindows()) {
    // The calling thread is skipped because it cannot go idle while it is blocked waiting here.
    if (queue == current) {
      continue;
    }
    // All queues share one deadline. Each wait gets only what is left, clamped at zero, so the
    // total wait stays within `realTimeout`.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The first queue that does not become idle in time ends the wait with false.
    if (!queue->WaitUntilIdle(std::max(left, std::chrono::milliseconds{0}))) {
      return false;
    }
  }
  return true;
}

// Empty when no queue has a pending timer.
std::optional<platform::Millis> NextTimerDue() {
  std::optional<platform::Millis> earliest;
  for (const auto& queue : WindowRegistry::Instance().QueuesWithWindows()) {
    const auto due = queue->NextTimerDue();
    if (due && (!earliest || *due < *earliest)) {
      earliest = due;
    }
  }
  return earliest;
}

}  // namespace orrin::kit
