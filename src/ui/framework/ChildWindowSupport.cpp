/*
 * Helpers shared by child windows: turning a server call's outcome into either an error tip or a
 * pass, preparing a rich-edit field, telling whether the session mode signs a player in, and
 * posting a web-login switch that carries a heap copy of the address.
 */
#include "ui/framework/ChildWindowSupport.h"

#include <cstring>

#include "kit/MessageApi.h"
#include "net/ErrorCodeTable.h"
#include "session/CSessionMgr.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui {

namespace {

constexpr size_t kWebLoginBufferSize = 256;

}  // namespace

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

void SetUpField(kit::RichEdit& field, std::wstring_view hint, int limit, bool wantTab) {
  field.SetHintText(hint);
  if (limit > 0) {
    field.SetLimitText(limit);
  }
  field.SetWantTab(wantTab);
  field.SetDefaultCharFormat(kit::CharFormat{.backColor = 0xFFFFFF});
  field.SetMouseEnabled(true);
}

bool InLoginMode() {
  const auto mode = session::CSessionMgr::Instance().mode.load();
  return mode == session::SessionMode::Login || mode == session::SessionMode::Downloader;
}

void SwitchToWebLogin(HWND owner, WndKind kind, const std::string& address) {
  if (!FindWindowKind(kind)) {
    return;
  }
  // The buffer is zero-filled and strncpy copies at most 255 bytes, so the last byte always stays
  // 0 and a longer address is cut short rather than left unterminated.
  auto* buffer = new char[kWebLoginBufferSize]{};
  std::strncpy(buffer, address.c_str(), kWebLoginBufferSize - 1);
  kit::PostMessageW(owner, ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), reinterpret_cast<kit::LPARAM>(buffer));
}

}  // namespace orrin::ui
