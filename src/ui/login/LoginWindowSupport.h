#pragma once
// What the login windows (password, registration, phone) share besides their input checks: the
// agreement gate, the two agreement pages, the outcome of a server call shown as an error tip,
// the field set-up, the hand-off to the QQ and WeChat web login and the window a secondary login
// window goes back to.
//
// Threading: window thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "session/UserInfo.h"
#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WndKindTitle.h"
#include "kit/Option.h"
#include "kit/RichEdit.h"
#include "kit/WindowMessages.h"

namespace orrin::ui {

// Posted by a window to itself once its controls are laid out: focus the first input field.
inline constexpr kit::UINT WM_SDK_FOCUS_FIRST = kit::WM_USER + 1100;

inline constexpr std::wstring_view kAgreementRefusal = L"请阅读并购选协议";
inline constexpr std::wstring_view kFieldHint = L"账号为6到20位，数字+字母组合";
inline constexpr std::wstring_view kPasswordHint = L"密码为6到20位，数字+字母组合";
inline constexpr int kFieldLimit = 20;

// The site that serves the agreement pages, and their paths.
inline constexpr std::string_view kAgreementHost = "https://www.orrin.example";
inline constexpr std::string_view kPrivacyPagePath = "/cms/agreements/privacy_chs.html";
inline constexpr std::string_view kServicePagePath = "/cms/agreements/service_chs.html";

// True when the agreement box is ticked; otherwise shows the refusal at the box.
[[nodiscard]] bool AgreementAccepted(CWndBaseVirtual& window, kit::Option& agreement);

// Opens the agreement page at `path` with the desktop's default handler.
void OpenAgreementPage(std::string_view path);

// Shows what went wrong with a server call at `control`: the network error when the exchange did
// not complete, the error table's text for a non-zero errno. True when the call succeeded.
[[nodiscard]] bool ServerCallSucceeded(CWndBaseVirtual& window, kit::Control* control, bool completed,
                                       int32_t errnoValue);

// Where a window opened from a flow's main window goes back to: the login window in Login mode,
// the downloader's window in Downloader mode, the account centre in every other mode.
[[nodiscard]] WndKind ReturnKindForMode(session::SessionMode mode);

// Hint, white background, mouse input; a limit when `limit` is positive; the tab key kept by the
// field when `wantTab`.
void SetUpField(kit::RichEdit& field, std::wstring_view hint, int limit, bool wantTab);

// Asks the background window `owner` to show the web-login window `kind` (QQLogin or WeChatLogin)
// with `address`, handed over in a new 256-byte buffer that the web-login window takes over and
// frees once it has read it. Does nothing when no window exists for `kind`: nobody would take the
// buffer, and the switch would change nothing anyway.
void SwitchToWebLogin(HWND owner, WndKind kind, const std::string& address);

// Whether the session's mode is one that signs a player in (Login or Downloader), as opposed to
// the account centre or the payment page.
[[nodiscard]] bool InLoginMode();

// ReturnKindForMode for the session's current mode.
[[nodiscard]] WndKind ReturnKindForMode();

// The password login of the two login forms (the game's and the downloader's): the typed account
// and the typed password, RSA-encrypted with the session's key (an unreadable key gives an empty
// password; the server's answer then decides). False when the exchange did not complete;
// `errnoValue` holds the server's answer otherwise.
[[nodiscard]] bool PasswordLogin(const kit::RichEdit& account, const kit::RichEdit& password, int32_t& errnoValue);

// The "forgot password" link of a login form: the recovery window reads the account name from the
// session, so the typed name goes there (unchecked). With no name typed, shows the refusal at
// `link`, clears the session's name and returns false; true when the recovery window may open.
[[nodiscard]] bool HandAccountToRecovery(CWndBaseVirtual& window, kit::Control* link, const std::wstring& account);

// A login form shown again: both fields emptied, the first one focused, and the session's login
// undone (the form is shown after a logout or when the flow comes back to it).
void ResetLoginForm(HWND window, kit::RichEdit& account, kit::RichEdit& password);

}  // namespace orrin::ui
