/*
 * Collects a true name and an identity-card number and sends them to the account server.
 * InitWindow binds the two edit fields, which Submit later reads, and caps their lengths. Notify
 * sends close and return clicks to ReturnToLogin and the confirm click to Submit. Submit shows one
 * error tip per refusal, either beside the field at fault or on the button. A success leaves the
 * next window to RouteAfterLogin.
 */
#include "session/SessionApi.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/compliance/CRealAuthentication.h"

#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/ErrorCodeTable.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {

using namespace kit;

constexpr int kShowLoginWindowOnFailure = 1;

constexpr std::wstring_view kNameEmpty = L"姓名不能为空";
constexpr std::wstring_view kIdentityEmpty = L"身份证号不能为空";
constexpr std::wstring_view kIdentityMalformed = L"身份证号格式输入错误";

}  // namespace

CRealAuthentication::CRealAuthentication(HWND owner) : CWndBaseVirtual(owner, WndKind::Authentication) {}

std::wstring CRealAuthentication::GetWindowClassName() const { return L"RealAuthentication"; }

std::wstring CRealAuthentication::GetSkinFile() { return L"RealAuthentication.xml"; }

void CRealAuthentication::InitWindow() {
  CheckThread("CRealAuthentication::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CRealAuthentication", L"Success");
  auto& paintManager = GetPaintManager();
  m_pNameEdit = &paintManager.RequireControl<RichEdit>(L"NameEdit");
  m_pIdCardEdit = &paintManager.RequireControl<RichEdit>(L"IDCardEdit");
  m_pNameEdit->SetLimitText(kNameLimit);
  m_pNameEdit->SetWantTab(false);
  m_pIdCardEdit->SetLimitText(kIdentityLimit);
  m_pIdCardEdit->SetWantTab(true);
  CWndBaseVirtual::InitWindow();
}

void CRealAuthentication::Notify(Notification& notification) {
  if (notification.sType != kNotifyClick) {
    return;
  }
  const std::wstring& sender = notification.SenderName();
  if (sender == L"close_btn" || sender == L"return_btn") {
    ReturnToLogin();
    return;
  }
  if (sender == L"Confirm_btn") {
    Submit(notification.pSender);
  }
}

void CRealAuthentication::Submit(Control* button) {
  const std::wstring& name = m_pNameEdit->GetText();
  const std::wstring& identity = m_pIdCardEdit->GetText();
  // The checks run in a fixed order. If both fields are empty, only the name tip appears.
  if (name.empty()) {
    ShowErrorTip(m_pNameEdit, kNameEmpty);
    return;
  }
  if (identity.empty()) {
    ShowErrorTip(m_pIdCardEdit, kIdentityEmpty);
    return;
  }
  // The pattern must match the whole text. "11010519491231002X" passes, while "110105 1949" fails
  // because of the space.
  if (!std::regex_match(identity, identityPattern_)) {
    ShowErrorTip(m_pIdCardEdit, kIdentityMalformed);
    return;
  }
  int32_t errnoValue = 1;
  // There are two failure layers. A false return means the request itself failed and shows the
  // generic network text; a true return with a nonzero code shows that code's own text. Both tips
  // attach to the clicked button.
  if (!session::SessionApi::Instance().RealAuthentication(errnoValue, base::WideToUtf8(name),
                                                          base::WideToUtf8(identity))) {
    ShowErrorTip(button, net::kNetworkErrorText);
    return;
  }
  if (errnoValue != 0) {
    ShowErrorTip(button, net::ErrorCodeText(errnoValue));
    return;
  }
  // The routing fetches the user record first, so it sees the new verification and age.
  RouteAfterLogin(true, GetOwner(), kShowLoginWindowOnFailure, nullptr, false);
}

void CRealAuthentication::ReturnToLogin() {
  // The downloader's login window is DownloadWnd; every other mode returns to NormalLogin.
  const bool downloader = session::CSessionMgr::Instance().mode == session::SessionMode::Downloader;
  const WndKind kind = downloader ? WndKind::DownloadWnd : WndKind::NormalLogin;
  PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<WPARAM>(kind), 0);
}

}  // namespace orrin::ui
