/*
 * Drives the deletion request through three screens that share the confirmed_ flag: the ask
 * screen, the verify screen with the word field, and the ask screen again in its requested look.
 * The first delete click only sets the flag and swaps the groups; next_step with the exact word
 * restores the confirm group with the requested text; a delete click while the flag is set sends
 * the request. Reset puts the ask screen and the flag back at initialisation and on every show,
 * leaving the field's text alone.
 */
#include "ui/account/CDeleteDlg.h"

#include <string_view>

#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/ChildWindowSupport.h"
#include "kit/ImageDescription.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kConfirmWord = L"Delete";
constexpr int kInputLimit = 6;
constexpr std::wstring_view kAskText = L"确认是否删除";
constexpr std::wstring_view kAskTips = L"删除后，您的账号信息将全部清空且无法恢复";
constexpr std::wstring_view kRequestedText = L"您已申请删除账号！";
constexpr std::wstring_view kRequestedImage = L"Login/AccountSetting/deleted_keep.png";

}  // namespace

CDeleteDlg::CDeleteDlg(HWND owner) : CWndBaseVirtual(owner, WndKind::DeleteAccount) {}

std::wstring CDeleteDlg::GetWindowClassName() const { return L"delete_account"; }

std::wstring CDeleteDlg::GetSkinFile() { return L"delete_account.xml"; }

kit::LRESULT CDeleteDlg::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // Controls are null until InitWindow looks them up; deleteButton_ is the last one set, so its
  // test keeps an early show away from Reset.
  if (message == kit::WM_SHOWWINDOW && wParam != 0 && deleteButton_ != nullptr) {
    Reset();
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CDeleteDlg::InitWindow() {
  CheckThread("CDeleteDlg::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CDeleteDlg", L"Success");
  auto& paint = GetPaintManager();
  confirmGroup_ = &paint.RequireControl<kit::Control>(L"confirm_delete");
  verifyGroup_ = &paint.RequireControl<kit::Control>(L"verify_delete");
  input_ = &paint.RequireControl<kit::RichEdit>(L"input_edit");
  confirmText_ = &paint.RequireControl<kit::Control>(L"delete_confirm_text");
  tipsText_ = &paint.RequireControl<kit::Control>(L"delete_tips_text1");
  deleteButton_ = &paint.RequireControl<kit::Control>(L"delete_btn");
  // The field keeps the grey hint its layout gives it (the word to type); only its limit, Tab and
  // look are set here.
  const std::wstring layoutHint = input_->GetHintText();
  // The field keeps Tab, and the limit of 6 fits kConfirmWord exactly.
  SetUpField(*input_, layoutHint, kInputLimit, true);
  Reset();
  CWndBaseVirtual::InitWindow();
}

void CDeleteDlg::Reset() {
  confirmGroup_->SetVisible(true);
  verifyGroup_->SetVisible(false);
  confirmed_ = false;
  confirmText_->SetText(kAskText);
  tipsText_->SetText(kAskTips);
  tipsText_->SetBkImage(L"");
  tipsText_->SetFixedWidth(350);
  tipsText_->SetFixedHeight(22);
  deleteButton_->SetPadding(kit::RECT{55, 40, 0, 0});
  kit::PostMessageW(GetHWND(), kit::WM_SIZE, 0, 0);
}

void CDeleteDlg::Notify(kit::Notification& notification) {
  CheckThread("CDeleteDlg::Notify");
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring& name = notification.SenderName();
  // Both the close button and the refusal button return to the account settings; the flag and
  // groups are put back by Reset on the next show.
  if (name == L"close_btn" || name == L"not_delete") {
    kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::AccountSettings), 0);
  } else if (name == L"delete_btn") {
    OnDelete();
  } else if (name == L"next_step") {
    OnTypedWord();
  }
}

void CDeleteDlg::OnDelete() {
  if (!confirmed_) {
    confirmed_ = true;
    confirmGroup_->SetVisible(false);
    verifyGroup_->SetVisible(true);
    return;
  }
  RequestDeletion();
}

void CDeleteDlg::OnTypedWord() {
  // Compared exactly, so a difference in case or extra spaces counts as a mistype: "delete" is
  // ignored.
  if (input_->GetText() != kConfirmWord) {
    return;  // a mistyped word is ignored without a message
  }
  confirmText_->SetText(kRequestedText);
  tipsText_->SetText(L"");
  tipsText_->SetBkImage(kit::ImageDescription::DescribeFile(kRequestedImage));
  tipsText_->SetFixedWidth(355);
  tipsText_->SetFixedHeight(61);
  confirmGroup_->SetVisible(true);
  verifyGroup_->SetVisible(false);
  // confirmed_ stays true here, so the next delete_btn click goes to RequestDeletion.
  deleteButton_->SetPadding(kit::RECT{55, 16, 0, 0});
}

void CDeleteDlg::RequestDeletion() {
  // Starts at 1, so the request counts as refused unless the server call completes and writes
  // zero.
  int32_t errnoValue = 1;
  if (!session::SessionApi::Instance().DeleteAccount(errnoValue) || errnoValue != 0) {
    return;  // a refused request changes nothing and shows nothing
  }
  session::CSessionMgr::Instance().StartDeleteAccountTimerThread();
  // lParam 1 marks the countdown dialog as pending, so its show brings the running timer.
  kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::DeleteTimer), 1);
}

}  // namespace orrin::ui
