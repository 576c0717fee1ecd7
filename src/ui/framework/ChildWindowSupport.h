#pragma once
// What child windows of several families (login, account, payment, downloader) share: the outcome
// of a server call shown as an error tip, the set-up of a text field, whether the session signs a
// player in, and the hand-off to the QQ and WeChat web login.
//
// Threading: window thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WndKind.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

// Shows what went wrong with a server call at `control`: the network error when the exchange did
// not complete, the error table's text for a non-zero errno. True when the call succeeded.
[[nodiscard]] bool ServerCallSucceeded(CWndBaseVirtual& window, kit::Control* control, bool completed,
                                       int32_t errnoValue);

// Hint, white background, mouse input; a limit when `limit` is positive; the tab key kept by the
// field when `wantTab`.
void SetUpField(kit::RichEdit& field, std::wstring_view hint, int limit, bool wantTab);

// Whether the session's mode is one that signs a player in (Login or Downloader), as opposed to
// the account centre or the payment page.
[[nodiscard]] bool InLoginMode();

// Asks the background window `owner` to show the web-login window `kind` (QQLogin or WeChatLogin)
// with `address`, handed over in a new 256-byte buffer that the web-login window takes over and
// frees once it has read it. Does nothing when no window exists for `kind`: nobody would take the
// buffer, and the switch would change nothing anyway.
void SwitchToWebLogin(HWND owner, WndKind kind, const std::string& address);

}  // namespace orrin::ui
