// Creation, message delivery and destruction of kit windows.

#include <exception>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/Backend.h"
#include "kit/WindowApi.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"
#include "kit/WindowRegistry.h"

namespace orrin::kit {

namespace {

WindowRegistry& Registry() { return WindowRegistry::Instance(); }

// Uses Find, not FindLive, so a dead window still reports its class name in failure messages; an
// unknown handle gives "?".
std::string ClassOf(HWND window) {
  const auto record = Registry().Find(window);
  return record ? base::WideToUtf8(record->className) : std::string("?");
}

// Records why a window procedure failed, for LastWindowError() on this thread.
void NoteFailure(HWND window, UINT message, const char* what) {
  std::string text = "window \"" + ClassOf(window) + "\" failed on message " + std::to_string(message) + ": " + what;
  SDK_LOG_ERROR("%s", text.c_str());
  ThreadQueue::Current()->SetLastError(std::move(text));
}

// Every exception from a procedure stops here and becomes nullopt plus a logged last error, so no
// exception unwinds through the kit.
std::optional<LRESULT> CallProc(HWND window, IWindowProc* proc, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return proc->WindowProc(window, message, wParam, lParam);
  } catch (const std::exception& error) {
    NoteFailure(window, message, error.what());
  } catch (...) {
    NoteFailure(window, message, "unknown exception");
  }
  return std::nullopt;
}

// The final message, then the handle is forgotten. The procedure may delete its object here.
void Finalize(HWND window) {
  // finalPending is cleared and the depth raised under the lock before the final call; the record
  // is erased right after it, so the depth is not lowered again.
  IWindowProc* proc = nullptr;
  Registry().Update(window, [&](WindowRecord& record) {
    record.finalPending = false;
    ++record.dispatchDepth;
    proc = record.proc;
  });
  CallProc(window, proc, WM_NCDESTROY, 0, 0);
  Registry().Erase(window);
  ActiveBackend().WindowDestroyed(window);
}

// CW_USEDEFAULT places the window at 0,0, and a default or negative size becomes 0:
// x=CW_USEDEFAULT, y=40, cx=300, cy=-1 gives {0,40,300,40}.
RECT InitialRect(const WindowCreateParams& params) {
  const int x = params.x == CW_USEDEFAULT ? 0 : params.x;
  const int y = params.y == CW_USEDEFAULT ? 0 : params.y;
  const int cx = params.cx == CW_USEDEFAULT || params.cx < 0 ? 0 : params.cx;
  const int cy = params.cy == CW_USEDEFAULT || params.cy < 0 ? 0 : params.cy;
  return RECT{x, y, x + cx, y + cy};
}

// Keeps a reason the procedure already set; a window that survived the failed WM_CREATE is
// destroyed, which sends its final message.
void FailCreation(HWND window, const std::string& className) {
  auto queue = ThreadQueue::Current();
  if (queue->LastError().empty()) {
    queue->SetLastError("window \"" + className + "\" refused its creation");
  }
  SDK_LOG_ERROR("Creating window \"%s\" failed: %s", className.c_str(), queue->LastError().c_str());
  if (IsWindow(window)) {
    DestroyWindow(window);
  }
}

}  // namespace

bool RefuseForeignThread(const char* function, HWND window) {
  SDK_LOG_ERROR("%s refused: window %p belongs to another thread", function, static_cast<void*>(window));
  return false;
}

// The record is read and the depth raised under the lock, then the procedure runs unlocked. A Dead
// record and an unknown handle both leave proc null and answer nullopt without logging; a window
// in Destroying still receives messages.
std::optional<LRESULT> DispatchToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  IWindowProc* proc = nullptr;
  bool foreign = false;
  Registry().Update(window, [&](WindowRecord& record) {
    if (record.life == WindowLife::Dead) {
      return;
    }
    if (!record.queue->IsOwnerThread()) {
      foreign = true;
      return;
    }
    ++record.dispatchDepth;
    proc = record.proc;
  });
  if (foreign) {
    RefuseForeignThread("Message delivery", window);
    return std::nullopt;
  }
  if (proc == nullptr) {
    return std::nullopt;
  }
  const auto result = CallProc(window, proc, message, wParam, lParam);
  bool finalize = false;
  // If DestroyWindow ran during this or an outer call it set finalPending, and the call that
  // brings the depth to zero sends the final message. A WM_CLOSE handler that destroys its window:
  // depth 1 in WM_CLOSE, WM_DESTROY nested at 2, final message when WM_CLOSE returns.
  Registry().Update(window, [&](WindowRecord& record) {
    --record.dispatchDepth;
    finalize = record.dispatchDepth == 0 && record.finalPending;
  });
  if (finalize) {
    Finalize(window);
  }
  return result;
}

HWND CreateNativeWindow(const WindowCreateParams& params, IWindowProc& proc) {
  auto queue = ThreadQueue::Current();
  // The last error is cleared first so a reason found afterwards belongs to this creation.
  queue->SetLastError({});
  WindowRecord record;
  record.queue = queue;
  record.proc = &proc;
  record.className = params.className;
  record.title = params.title;
  // Visible and disabled bits move out of style into flags, so the window starts hidden;
  // WS_VISIBLE is applied by ShowWindow only after a successful WM_CREATE.
  record.style = params.style & ~(WS_VISIBLE | WS_DISABLED);
  record.exStyle = params.exStyle;
  record.enabled = (params.style & WS_DISABLED) == 0;
  record.rect = InitialRect(params);
  record.owner = params.owner;
  const HWND window = Registry().Add(std::move(record));
  ActiveBackend().WindowCreated(window);

  const auto answer = DispatchToWindow(window, WM_CREATE, 0, 0);
  // Creation fails on a refusing or throwing procedure, an answer of -1, or a window already
  // destroyed during WM_CREATE.
  if (!answer || *answer == -1 || !IsWindow(window)) {
    FailCreation(window, base::WideToUtf8(params.className));
    return nullptr;
  }
  if ((params.style & WS_VISIBLE) != 0) {
    ShowWindow(window, SW_SHOW);
  }
  return window;
}

bool DestroyWindow(HWND window) {
  const auto record = Registry().FindLive(window);
  if (!record) {
    return false;
  }
  if (!record->queue->IsOwnerThread()) {
    return RefuseForeignThread("DestroyWindow", window);
  }
  // A second DestroyWindow during the first one's WM_DESTROY returns false instead of recursing.
  if (record->life == WindowLife::Destroying) {
    return false;
  }
  Registry().Update(window, [](WindowRecord& r) { r.life = WindowLife::Destroying; });

  // Owned windows go first: those of this thread are destroyed recursively, those of other threads
  // only lose their owner.
  for (HWND owned : Registry().OwnedBy(window)) {
    if (IsWindowThread(owned)) {
      DestroyWindow(owned);
    } else {
      SetWindowLongPtrW(owned, GWLP_HWNDPARENT, 0);
    }
  }
  // Activation passes to the owner only when it is visible and enabled; otherwise the active
  // window is set to null.
  if (GetActiveWindow() == window) {
    const HWND owner = record->owner;
    SetActiveWindow(IsWindowVisible(owner) && IsWindowEnabled(owner) ? owner : nullptr);
  }
  // WM_DESTROY goes out while life is Destroying, so the procedure still sees a window; only
  // afterwards does the record become Dead and lose its paint manager pointer.
  DispatchToWindow(window, WM_DESTROY, 0, 0);
  record->queue->ForgetWindow(window);

  bool finalizeNow = false;
  Registry().Update(window, [&](WindowRecord& r) {
    r.life = WindowLife::Dead;
    r.visible = false;
    r.paintManager = nullptr;
    finalizeNow = r.dispatchDepth == 0;
    r.finalPending = !finalizeNow;
  });
  // With no procedure call in progress the final message goes out now; otherwise the outermost
  // DispatchToWindow sends it when it returns.
  if (finalizeNow) {
    Finalize(window);
  }
  return true;
}

void DestroyWindowsOfThread(ThreadQueue& queue) {
  // WindowsOf returns a snapshot; IsWindow skips entries already destroyed as owned windows of an
  // earlier entry.
  for (HWND window : Registry().WindowsOf(queue)) {
    if (IsWindow(window)) {
      DestroyWindow(window);
    }
  }
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before comparing, so SC_MINIMIZE with any of
      // them set still matches; SC_CLOSE becomes a WM_CLOSE sent to the window.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(window, SW_MINIMIZE);
      } else if ((wParam & 0xFFF0) == SC_RESTORE) {
        ShowWindow(window, SW_RESTORE);
      } else if ((wParam & 0xFFF0) == SC_CLOSE) {
        DispatchToWindow(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_NCHITTEST:
      // Every point counts as client area; caption hit testing is left to the paint manager.
      return HTCLIENT;
    default:
      return 0;
  }
}

PaintManager* GetWindowPaintManager(HWND window) {
  const auto record = Registry().FindLive(window);
  // Another thread's window answers null, as a missing one does, so a foreign thread cannot obtain
  // the pointer.
  if (!record || !record->queue->IsOwnerThread()) {
    return nullptr;
  }
  return record->paintManager;
}

// Does nothing for an unknown handle or a call from another thread.
void AttachPaintManager(HWND window, PaintManager* manager) {
  Registry().Update(window, [&](WindowRecord& record) {
    if (record.queue->IsOwnerThread()) {
      record.paintManager = manager;
    }
  });
}

std::string LastWindowError() { return ThreadQueue::Current()->LastError(); }

}  // namespace orrin::kit
