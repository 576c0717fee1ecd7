/*
 * Runs the password change window. InitWindow binds three PasswordRow pairs (a masked and a plain
 * edit each) from the layout, sets them up and fills the account line; Refresh empties every field
 * at initialisation and on each later show. Clicks go from Notify to OnClick, which toggles a
 * row's view, switches windows by posting to the owner, or runs OnChangePassword. That method
 * checks the fields in order, encrypts both passwords with the session's public key and calls the
 * server synchronously; only a success returns to the account settings.
 */
#include "ui/account/CChangePsw.h"

#include <string_view>

#include "base/Text.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/InputPatterns.h"
#include "ui/framework/ChildWindowSupport.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kHint = L"密码为8到16位，数字+字母组合";
constexpr int kLimit = 16;
constexpr std::wstring_view kAccountPrefix = L"账号 ";
constexpr std::wstring_view kNoAccount = L"账号 --";
constexpr std::wstring_view kNewPasswordsDiffer = L"两次输入的新密码不一致";
constexpr std::wstring_view kOldPasswordMalformed = L"初始密码格式输入错误";
constexpr std::wstring_view kNewPasswordMalformed = L"新密码格式输入错误";

// Both edits of a row get the same hint and the 16-character limit, so switching the row's view
// never changes what the player may type.
void SetUpRow(const PasswordRow& row, bool wantTab) {
  SetUpField(row.Masked(), kHint, kLimit, wantTab);
  SetUpField(row.Plain(), kHint, kLimit, wantTab);
}

// Clears both edits, so the row is empty whichever of its two views is showing.
void EmptyRow(const PasswordRow& row) {
  row.Masked().SetText(L"");
  row.Plain().SetText(L"");
}

}  // namespace

CChangePsw::CChangePsw(HWND owner)
    : CWndBaseVirtual(owner, WndKind::ChangePassword), passwordPattern_(kPasswordPattern) {}

std::wstring CChangePsw::GetWindowClassName() const { return L"change_password"; }

std::wstring CChangePsw::GetSkinFile() { return L"change_password.xml"; }

kit::LRESULT CChangePsw::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // The rows are set only by InitWindow; testing the last one keeps a show that comes before it
  // from reaching Refresh with empty optionals.
  if (message == kit::WM_SHOWWINDOW && wParam != 0 && repeatPassword_) {
    Refresh();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CChangePsw::InitWindow() {
  CheckThread("CChangePsw::InitWindow");
  auto& paint = GetPaintManager();
  oldPassword_.emplace(paint.RequireControl<kit::RichEdit>(L"oldPswEditLock"),
                       paint.RequireControl<kit::RichEdit>(L"oldPswEditUnLock"));
  newPassword_.emplace(paint.RequireControl<kit::RichEdit>(L"newPswEditLock1"),
                       paint.RequireControl<kit::RichEdit>(L"newPswEditUnLock1"));
  repeatPassword_.emplace(paint.RequireControl<kit::RichEdit>(L"newPswEditLock2"),
                          paint.RequireControl<kit::RichEdit>(L"newPswEditUnLock2"));
  SetUpRow(*oldPassword_, false);
  SetUpRow(*newPassword_, false);
  // The repeat row keeps the tab key, so it does not pass the focus on.
  SetUpRow(*repeatPassword_, true);
  const session::UserInfo user = session::CSessionMgr::Instance().User();
  // A bound account shows the prefix plus the UTF-8 user name widened; any other state shows
  // kNoAccount.
  paint.RequireControl<kit::Control>(L"acc_text")
      .SetText(user.bind ? std::wstring(kAccountPrefix) + base::Utf8ToWide(user.username) : std::wstring(kNoAccount));
  Refresh();
  CWndBaseVirtual::InitWindow();
}

void CChangePsw::Refresh() {
  // Reported on every refresh, so at initialisation and again on each show.
  stats::StaticWrapper::Instance().Report(L"Open_CChangePsw", L"Success");
  EmptyRow(*oldPassword_);
  EmptyRow(*newPassword_);
  EmptyRow(*repeatPassword_);
  // Posted rather than handled here, so the layout is redone after the current handling returns.
  kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
}

void CChangePsw::Notify(kit::Notification& notification) {
  CheckThread("CChangePsw::Notify");
  if (notification.sType == kit::kNotifyClick) {
    OnClick(notification.SenderName());
  }
}

void CChangePsw::OnClick(const std::wstring& name) {
  if (name == L"changePsw_btn") {
    OnChangePassword();
  } else if (name == L"close_btn") {
    SwitchTo(WndKind::AccountSettings);
  } else if (name == L"forgetPSW") {
    SwitchTo(WndKind::ForgotPassword);
  } else if (name == L"ShowOldPsw") {
    oldPassword_->TogglePlainView();
  } else if (name == L"ShowNewPsw1") {
    newPassword_->TogglePlainView();
  } else if (name == L"ShowNewPsw2") {
    repeatPassword_->TogglePlainView();
  }
}

void CChangePsw::OnChangePassword() {
  kit::Control* button = GetPaintManager().FindControl(L"changePsw_btn");
  const std::wstring oldText = oldPassword_->Text();
  const std::wstring newText = newPassword_->Text();
  const std::wstring repeatText = repeatPassword_->Text();
  // Identity is checked first; once new and repeat are equal, testing the repeat against the
  // pattern also tests the new value.
  if (newText != repeatText) {
    ShowErrorTip(button, kNewPasswordsDiffer);
    return;
  }
  if (!MatchesPattern(passwordPattern_, oldText)) {
    ShowErrorTip(button, kOldPasswordMalformed);
    return;
  }
  if (!MatchesPattern(passwordPattern_, repeatText)) {
    ShowErrorTip(button, kNewPasswordMalformed);
    return;
  }
  const std::string pubkey = session::CSessionMgr::Instance().Pubkey();
  // An unreadable key gives empty values; the server's answer then decides.
  const std::string encryptedOld = net::EncryptPassword(pubkey, base::WideToUtf8(oldText));
  const std::string encryptedNew = net::EncryptPassword(pubkey, base::WideToUtf8(newText));
  int32_t errnoValue = 1;
  const bool completed = session::SessionApi::Instance().ChangePassword(errnoValue, encryptedOld, encryptedNew);
  // The helper decides from both the completion flag and the server's code; only its true result
  // leaves the window.
  if (ServerCallSucceeded(*this, button, completed, errnoValue)) {
    SwitchTo(WndKind::AccountSettings);
  }
}

// Posted to the owner with the kind in wParam, so the switch happens after this click handling has
// returned.
void CChangePsw::SwitchTo(WndKind kind) {
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), 0);
}

}  // namespace orrin::ui
