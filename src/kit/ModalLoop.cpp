/*
 * Runs a window modally by nesting a message loop on its thread. RunModalLoop shows the window and
 * disables the owner, then calls Pump between EnterLoop and LeaveLoop. Afterwards it restores the
 * owner.
 */
#include "kit/ModalLoop.h"

#include "kit/MessageApi.h"
#include "kit/ThreadQueue.h"
#include "kit/WindowApi.h"
#include "kit/WindowDispatch.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

namespace {

// Pumps until the window is gone or WM_QUIT arrives; returns the close code.
UINT_PTR Pump(HWND window, ThreadQueue& queue) {
  // Stays 0 unless a posted WM_CLOSE for this window passes through.
  UINT_PTR code = 0;
  MSG message;
  while (IsWindow(window)) {
    // WM_QUIT stops the pump. It is reposted only when another loop is still underneath, and the
    // modal result is then 0.
    if (!GetMessageW(&message)) {
      if (queue.LoopDepth() > 1) {
        PostQuitMessage(static_cast<int>(message.wParam));
      }
      return 0;
    }
    // Only posted messages reach here, so a WM_CLOSE sent straight to the window leaves `code`
    // unchanged.
    if (message.message == WM_CLOSE && message.hwnd == window) {
      code = message.wParam;
    }
    DispatchMessageW(&message);
  }
  return code;
}

}  // namespace

UINT_PTR RunModalLoop(HWND window) {
  if (!IsWindow(window)) {
    return 0;
  }
  if (!IsWindowThread(window)) {
    RefuseForeignThread("RunModalLoop", window);
    return 0;
  }
  const HWND owner = GetWindowOwner(window);
  // Decided before the owner is disabled. An owner that was already disabled stays that way
  // afterwards.
  const bool disableOwner = IsWindow(owner) && IsWindowEnabled(owner);
  ShowWindow(window, SW_SHOW);
  if (disableOwner) {
    EnableWindow(owner, false);
  }
  auto queue = ThreadQueue::Current();
  queue->EnterLoop();
  const UINT_PTR code = Pump(window, *queue);
  queue->LeaveLoop();
  // The owner may have been destroyed during the loop, so it is checked again before it is enabled
  // and activated.
  if (disableOwner && IsWindow(owner)) {
    EnableWindow(owner, true);
    SetActiveWindow(owner);
  }
  return code;
}

}  // namespace orrin::kit
