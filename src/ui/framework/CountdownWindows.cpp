/*
 * Forwards deletion-countdown notices, from the countdown's thread, as posted messages to
 * whichever flow window currently exists.
 */
#include "ui/framework/CountdownWindows.h"

#include "kit/MessageApi.h"
#include "kit/WindowApi.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/WndKind.h"

namespace orrin::ui {

void NotifyCountdownWindows(session::CountdownNotice notice) {
  const FlowWindows& windows = FlowWindows::Instance();
  const HWND dialog = windows.dialogWnd;
  if (notice == session::CountdownNotice::Tick) {
    if (kit::IsWindow(dialog)) {
      kit::PostMessageW(dialog, WM_SDK_COUNTDOWN_TICK, 0, 0);
    }
    return;
  }
  // Completion goes to the dialog while its handle is still a window, else the background window
  // is asked to show DeleteTimer; with neither, the notice is dropped.
  if (kit::IsWindow(dialog)) {
    kit::PostMessageW(dialog, WM_SDK_RELOGIN, 0, 0);
    return;
  }
  if (const HWND background = windows.backgroundWnd; kit::IsWindow(background)) {
    kit::PostMessageW(background, WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::DeleteTimer), 0);
  }
}

}  // namespace orrin::ui
