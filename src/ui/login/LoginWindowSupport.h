#pragma once
// What the login windows (password, registration, phone, the downloader's login page) share
// besides their input checks and what every family of windows shares (ChildWindowSupport.h): the
// agreement gate, the two agreement pages and the window a secondary login window goes back to.
//
// Threading: window thread only.

#include <string_view>

#include "session/UserInfo.h"
#include "ui/framework/ChildWindowSupport.h"
#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WndKindTitle.h"
#include "kit/Option.h"

namespace orrin::ui {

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

// Where a window opened from a flow's main window goes back to: the login window in Login mode,
// the downloader's window in Downloader mode, the account centre in every other mode.
[[nodiscard]] WndKind ReturnKindForMode(session::SessionMode mode);

// ReturnKindForMode for the session's current mode.
[[nodiscard]] WndKind ReturnKindForMode();

}  // namespace orrin::ui
