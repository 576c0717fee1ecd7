/*
 * Runs a web window's page cycle. Each show (a WM_SHOWWINDOW with a nonzero wParam) shows loading,
 * posts a WM_SIZE and navigates, and the browser's top-level completion hides loading again. The
 * return and close buttons also hide loading and post a switch to the window the session mode
 * starts from.
 */
#include "ui/web/CWebWnd.h"

#include <cstring>
#include <memory>

#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "ui/framework/SdkMessages.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "kit/WindowMessages.h"

namespace orrin::ui {

namespace {

// The most a switch's address buffer holds, its terminator included.
constexpr size_t kAddressBufferSize = 256;

// UserPage, PayPage and any value outside the enum all fall through to the account centre.
WndKind ReturnKind(session::SessionMode mode) {
  switch (mode) {
    case session::SessionMode::Login:
      return WndKind::NormalLogin;
    case session::SessionMode::Downloader:
      return WndKind::DownloadWnd;
    case session::SessionMode::UserPage:
    case session::SessionMode::PayPage:
      break;
  }
  return WndKind::AccountSettings;
}

}  // namespace

CWebWnd::CWebWnd(HWND owner, WndKind kind, std::wstring url) : CWndBaseVirtual(owner, kind), url_(std::move(url)) {}

std::wstring CWebWnd::TakeAddressBuffer(kit::LPARAM argument) {
  // The unique_ptr<char[]> frees the buffer with delete[] on every path, so the sender must have
  // allocated it with new[].
  std::unique_ptr<char[]> buffer(reinterpret_cast<char*>(argument));
  if (!buffer) {
    return {};
  }
  // strnlen stops at 256 bytes, so a buffer without a terminator is read no further than its
  // maximum size.
  return base::Utf8ToWide(std::string(buffer.get(), strnlen(buffer.get(), kAddressBufferSize)));
}

kit::LRESULT CWebWnd::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // A nonzero wParam means the window is being shown; hiding does nothing here.
  if (message == kit::WM_SHOWWINDOW && wParam != 0) {
    OnShown();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CWebWnd::OnShown() {
  // Loading is shown before navigation starts, so the completion that hides it comes after it.
  ShowLoading();
  (void)kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
  NavigateToUrl();
}

void CWebWnd::NavigateToUrl() {
  if (browser_ == nullptr) {
    return;
  }
  auto& session = session::CSessionMgr::Instance();
  std::wstring header;
  if (session.mode == session::SessionMode::UserPage) {
    header = base::Utf8ToWide(session.TokenLine());  // the control keeps at most 1023 characters
  }
  browser_->Navigate(url_, header);
}

void CWebWnd::OnDocumentComplete(kit::Browser&, std::wstring_view, bool topLevel) {
  if (topLevel) {
    HideLoading();
  }
}

void CWebWnd::Notify(kit::Notification& notification) {
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring name = notification.SenderName();
  if (name != L"return_btn" && name != L"close_btn") {
    return;
  }
  HideLoading();
  // The mode is read at the click. The switch goes to the owner with the kind in wParam and 0 as
  // the argument, which TakeAddressBuffer reads as an empty address.
  const WndKind back = ReturnKind(session::CSessionMgr::Instance().mode.load());
  (void)kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(back), 0);
}

}  // namespace orrin::ui
