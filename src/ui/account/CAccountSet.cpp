/*
 * Builds the account centre from the session's user record and turns button clicks into switch,
 * close and logout messages posted to the owner window. Repaint reads the user afresh each time
 * and sets every text, visibility and enabled state from it, at initialisation and at each later
 * showing. OnClick maps a button name to a window kind, and SwitchTo leaves the actual switch to
 * the owner.
 */
#include "ui/account/CAccountSet.h"

#include <string_view>

#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/ChildWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kNoEmail = L"邮  箱     --";
constexpr std::wstring_view kEmailPrefix = L"邮  箱  ";
constexpr std::wstring_view kAccountPrefix = L"账号 ";
constexpr std::wstring_view kNoAccount = L"账号 --";
constexpr std::wstring_view kAccountBound = L"账号已绑定";
constexpr std::wstring_view kBindAccount = L"绑定账号";
constexpr std::wstring_view kBound = L"已绑定";
constexpr std::wstring_view kNotBound = L"未绑定>";
// The web login pages open in bind mode from here.
constexpr char kBindValue[] = "1";

// A bound service shows kBound and is disabled; an unbound one stays clickable to start its
// binding.
void ShowBinding(kit::Control& button, bool bound) {
  button.SetText(bound ? kBound : kNotBound);
  button.SetEnabled(!bound);
}

}  // namespace

CAccountSet::CAccountSet(HWND owner) : CWndBaseVirtual(owner, WndKind::AccountSettings) {}

std::wstring CAccountSet::GetWindowClassName() const { return L"AccountSetting"; }

std::wstring CAccountSet::GetSkinFile() { return L"AccountSetting.xml"; }

kit::LRESULT CAccountSet::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (message == kit::WM_CLOSE) {
    // The host hears of the closing before the base class handles WM_CLOSE.
    session::CSessionMgr::Instance().NotifyHost(
        [](QVRGameSDK::IQvrSdkListener& listener) { listener.OnUserPageClosed(); });
  } else if (message == kit::WM_SHOWWINDOW && wParam != 0 && initialised_) {
    // A non-zero wParam means the window is being shown; Repaint looks its controls up by name, so
    // it waits until InitWindow has set initialised_.
    Repaint();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CAccountSet::InitWindow() {
  CheckThread("CAccountSet::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CAccountSet", L"Success");
  // Set before the first Repaint so that every later showing repaints too.
  initialised_ = true;
  Repaint();
  CWndBaseVirtual::InitWindow();
}

void CAccountSet::Repaint() {
  auto& paint = GetPaintManager();
  const session::UserInfo user = session::CSessionMgr::Instance().User();

  auto& emailText = paint.RequireControl<kit::Control>(L"email_text");
  auto& emailGroup = paint.RequireControl<kit::Control>(L"email_bind_group");
  // Without an e-mail address the binding group is shown and the text reads as a dash; with one,
  // the group is hidden and the address, converted from UTF-8, follows the prefix.
  if (user.user_email.empty()) {
    emailGroup.SetVisible(true);
    emailText.SetText(kNoEmail);
  } else {
    emailGroup.SetVisible(false);
    emailText.SetText(std::wstring(kEmailPrefix) + base::Utf8ToWide(user.user_email));
  }

  auto& accountText = paint.RequireControl<kit::Control>(L"acc_text");
  auto& bindAccount = paint.RequireControl<kit::Control>(L"bind_acc_btn");
  // A bound account name appears in both texts and its binding button is disabled, so it cannot be
  // clicked again.
  if (user.bind) {
    const std::wstring name = base::Utf8ToWide(user.username);
    accountText.SetText(std::wstring(kAccountPrefix) + name);
    bindAccount.SetText(std::wstring(kAccountBound) + name);
    bindAccount.SetEnabled(false);
  } else {
    accountText.SetText(kNoAccount);
    bindAccount.SetText(kBindAccount);
    bindAccount.SetEnabled(true);
  }

  ShowBinding(paint.RequireControl<kit::Control>(L"qq_btn"), user.bind_qq);
  ShowBinding(paint.RequireControl<kit::Control>(L"wechat_btn"), user.bind_weixin);
  ShowBinding(paint.RequireControl<kit::Control>(L"phone_btn"), user.bind_phone);

  // Posted, not sent, so the resize is handled after Repaint returns, with the new texts in place.
  kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
}

void CAccountSet::Notify(kit::Notification& notification) {
  CheckThread("CAccountSet::Notify");
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName());
  }
}

void CAccountSet::OnClick(const std::wstring& name) {
  auto& api = session::SessionApi::Instance();
  if (name == L"calender_btn") {
    SwitchTo(WndKind::Calendar);
  } else if (name == L"close_btn") {
    kit::PostMessageW(GetOwner(), kit::WM_CLOSE, 0, 0);
  } else if (name == L"bind_email_btn") {
    SwitchTo(WndKind::EmailBind);
  } else if (name == L"wechat_btn") {
    SwitchToWebLogin(GetOwner(), WndKind::WeChatLogin, api.WeChatWebLoginUrl(kBindValue));
  } else if (name == L"qq_btn") {
    SwitchToWebLogin(GetOwner(), WndKind::QQLogin, api.QQWebLoginUrl(kBindValue));
  } else if (name == L"phone_btn") {
    SwitchTo(WndKind::PhoneLogin, 1);
  } else if (name == L"del_acc_btn") {
    // An account already scheduled for deletion goes straight to its countdown.
    if (session::CSessionMgr::Instance().User().delete_timestamp != 0) {
      // Argument 1 makes the countdown dialog show the deletion as pending (see
      // AccountWindows.cpp).
      SwitchTo(WndKind::DeleteTimer, 1);
    } else {
      SwitchTo(WndKind::DeleteAccount);
    }
  } else if (name == L"change_psw_btn") {
    SwitchTo(WndKind::ChangePassword);
  } else if (name == L"logout_btn") {
    kit::PostMessageW(GetOwner(), WM_SDK_LOGOUT, 0, 0);
  } else if (name == L"bind_acc_btn") {
    SwitchTo(WndKind::ImmediateRegister, 1);
  }
}

void CAccountSet::SwitchTo(WndKind kind, kit::LPARAM argument) {
  // Posting returns at once; the owner performs the switch when it reads the message, after
  // OnClick has returned.
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), argument);
}

}  // namespace orrin::ui
