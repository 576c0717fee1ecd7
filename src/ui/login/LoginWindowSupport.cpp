#include "ui/login/LoginWindowSupport.h"

#include <cstring>
#include <string>

#include "base/Text.h"
#include "net/ErrorCodeTable.h"
#include "net/RsaCrypto.h"
#include "platform/Shell.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/WindowFactory.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {

constexpr size_t kWebLoginBufferSize = 256;
constexpr std::wstring_view kRecoveryNeedsAccount = L"找回密码前,请先输入账户名!";

}  // namespace

bool AgreementAccepted(CWndBaseVirtual& window, kit::Option& agreement) {
  if (agreement.IsSelected()) {
    return true;
  }
  window.ShowErrorTip(&agreement, kAgreementRefusal);
  return false;
}

void OpenAgreementPage(std::string_view path) {
  const std::string address = std::string(kAgreementHost) + std::string(path);
  (void)platform::ActiveShell().OpenUrl(address);
}

bool ServerCallSucceeded(CWndBaseVirtual& window, kit::Control* control, bool completed, int32_t errnoValue) {
  if (!completed) {
    window.ShowErrorTip(control, net::kNetworkErrorText);
    return false;
  }
  if (errnoValue != 0) {
    window.ShowErrorTip(control, net::ErrorCodeText(errnoValue));
    return false;
  }
  return true;
}

WndKind ReturnKindForMode(session::SessionMode mode) {
  if (mode == session::SessionMode::Login) {
    return WndKind::NormalLogin;
  }
  if (mode == session::SessionMode::Downloader) {
    return WndKind::DownloadWnd;
  }
  return WndKind::AccountSettings;
}

void SetUpField(kit::RichEdit& field, std::wstring_view hint, int limit, bool wantTab) {
  field.SetHintText(hint);
  if (limit > 0) {
    field.SetLimitText(limit);
  }
  field.SetWantTab(wantTab);
  field.SetDefaultCharFormat(kit::CharFormat{.backColor = 0xFFFFFF});
  field.SetMouseEnabled(true);
}

void SwitchToWebLogin(HWND owner, WndKind kind, const std::string& address) {
  if (!FindWindowKind(kind)) {
    return;
  }
  auto* buffer = new char[kWebLoginBufferSize]{};
  std::strncpy(buffer, address.c_str(), kWebLoginBufferSize - 1);
  kit::PostMessageW(owner, ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), reinterpret_cast<kit::LPARAM>(buffer));
}

bool InLoginMode() {
  const auto mode = session::CSessionMgr::Instance().mode.load();
  return mode == session::SessionMode::Login || mode == session::SessionMode::Downloader;
}

WndKind ReturnKindForMode() { return ReturnKindForMode(session::CSessionMgr::Instance().mode.load()); }

bool PasswordLogin(const kit::RichEdit& account, const kit::RichEdit& password, int32_t& errnoValue) {
  const std::string name = base::WideToUtf8(account.GetText());
  const std::string encrypted =
      net::EncryptPassword(session::CSessionMgr::Instance().Pubkey(), base::WideToUtf8(password.GetText()));
  return session::SessionApi::Instance().NormalLogin(errnoValue, name, encrypted);
}

bool HandAccountToRecovery(CWndBaseVirtual& window, kit::Control* link, const std::wstring& account) {
  auto& session = session::CSessionMgr::Instance();
  if (account.empty()) {
    window.ShowErrorTip(link, kRecoveryNeedsAccount);
    session.EditUser([](net::UserInfo& user) { user.username.clear(); });
    return false;
  }
  session.EditUser([&account](net::UserInfo& user) { user.username = base::WideToUtf8(account); });
  return true;
}

void ResetLoginForm(HWND window, kit::RichEdit& account, kit::RichEdit& password) {
  account.SetText(L"");
  password.SetText(L"");
  kit::PostMessageW(window, WM_SDK_FOCUS_FIRST, 0, 0);
  session::CSessionMgr::Instance().OnLogoutFinish(false);
}

}  // namespace orrin::ui
