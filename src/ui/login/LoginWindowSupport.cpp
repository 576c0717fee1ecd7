/*
 * Holds the helpers the login windows share: the agreement tick-box gate, the opening of agreement
 * pages on the agreement host, and the mapping from session mode to the window kind to return to.
 */
#include "ui/login/LoginWindowSupport.h"

#include <string>

#include "platform/Shell.h"
#include "session/CSessionMgr.h"

namespace orrin::ui {

bool AgreementAccepted(CWndBaseVirtual& window, kit::Option& agreement) {
  if (agreement.IsSelected()) {
    return true;
  }
  window.ShowErrorTip(&agreement, kAgreementRefusal);
  return false;
}

void OpenAgreementPage(std::string_view path) {
  // Host and path are joined as they are, so each path must begin with '/'.
  const std::string address = std::string(kAgreementHost) + std::string(path);
  (void)platform::ActiveShell().OpenUrl(address);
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

WndKind ReturnKindForMode() { return ReturnKindForMode(session::CSessionMgr::Instance().mode.load()); }

}  // namespace orrin::ui
