/*
 * Runs the QQ or WeChat login page in a web window. The constructor fixes the provider, the
 * creation hook finds the browser and loading controls, and the show path inherited from CWebWnd
 * drives ShowLoading, the 500 ms dot timer and HideLoading. When the page calls LoginFinish,
 * OnExternalCall either stores a login result in the session or sets a binding flag, then hands on
 * to RouteAfterLogin.
 */
#include "ui/web/CQqWxLogin.h"

#include <json/value.h>

#include "base/Text.h"
#include "net/JsonReaders.h"
#include "net/UserObject.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/RouteAfterLogin.h"
#include "kit/MessageApi.h"
#include "kit/WindowMessages.h"

namespace orrin::ui {

namespace {

constexpr std::wstring_view kLoadingText = L"加载中";
constexpr std::wstring_view kLoginModeMark = L"bind=0";
constexpr std::string_view kQqTokenPrefix = "Bearer ";

// The first argument of a script call as text; anything but a string reads as empty text.
std::wstring FirstArgumentText(std::span<const kit::ScriptValue> arguments) {
  // Only the first argument is read. The caller has already returned on an empty list, so front()
  // always has an element here.
  if (const auto* text = std::get_if<std::wstring>(&arguments.front())) {
    return *text;
  }
  return {};
}

}  // namespace

// Any value of weChat other than 1 gives a QQ window, which matches IsWeChat, since it tests only
// for 1.
CQqWxLogin::CQqWxLogin(HWND owner, int weChat, std::wstring url)
    : CWebWnd(owner, weChat == 1 ? WndKind::WeChatLogin : WndKind::QQLogin, std::move(url)), weChat_(weChat) {
  stats::StaticWrapper::Instance().Report(IsWeChat() ? L"Open_CWxLogin" : L"Open_CQqLogin", L"Success");
}

std::wstring CQqWxLogin::GetWindowClassName() const { return IsWeChat() ? L"login_wx" : L"login_qq"; }

std::wstring CQqWxLogin::GetSkinFile() { return IsWeChat() ? L"login_wx.xml" : L"login_qq.xml"; }

kit::LRESULT CQqWxLogin::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  // The dot timer is handled here and is not passed on to the base.
  if (message == kit::WM_TIMER && wParam == kLoadingTimerId) {
    DotStep();
    return 0;
  }
  // The timer belongs to this HWND, so it is stopped before the base handles the close.
  if (message == kit::WM_CLOSE) {
    (void)kit::KillTimer(GetHWND(), kLoadingTimerId);
  }
  return CWebWnd::HandleMessage(message, wParam, lParam);
}

// The browser's set-up, once the kit has built the controls: this window hears its events, sets
// its policy and offers window.external; the page gets no scroll bars.
void CQqWxLogin::OnWindowCreated() {
  // The base hook runs first, and the controls are looked up after it.
  CWndBaseVirtual::OnWindowCreated();
  auto& paint = GetPaintManager();
  container_ = paint.FindControl(L"browser_container");
  loadingLabel_ = paint.FindControl<kit::Label>(L"loading_label");
  kit::Browser* browser = paint.FindControl<kit::Browser>(L"browser");
  // This is stored even when null, so that NavigateToUrl later does nothing instead of loading
  // without a browser.
  SetBrowser(browser);
  if (browser == nullptr) {
    return;
  }
  browser->SetEventHandler(this);
  browser->SetUiHandler(this);
  browser->SetScrollBarsVisible(false);
}

void CQqWxLogin::ShowLoading() {
  if (container_ != nullptr) {
    container_->SetVisible(false);
  }
  if (loadingLabel_ != nullptr) {
    loadingLabel_->SetVisible(true);
  }
  // Counting restarts at 0 so that the immediate DotStep shows one dot at once, without waiting
  // 500 ms for the first tick.
  dots_ = 0;
  (void)kit::SetTimer(GetHWND(), kLoadingTimerId, kLoadingStepMs);
  DotStep();
}

void CQqWxLogin::HideLoading() {
  if (container_ != nullptr) {
    container_->SetVisible(true);
  }
  if (loadingLabel_ != nullptr) {
    loadingLabel_->SetVisible(false);
  }
  (void)kit::KillTimer(GetHWND(), kLoadingTimerId);
  dots_ = 0;
}

void CQqWxLogin::DotStep() {
  // Cycles through 1, 2, 3 and 0, so on each tick the label reads the text with one, two, three
  // and then no dots.
  dots_ = (dots_ + 1) % 4;
  if (loadingLabel_ != nullptr) {
    loadingLabel_->SetText(std::wstring(kLoadingText) + std::wstring(static_cast<size_t>(dots_), L'.'));
  }
}

// Login versus binding depends only on whether "bind=0" appears anywhere in the address, with case
// counting.
bool CQqWxLogin::IsLoginMode() const { return GetUrl().find(kLoginModeMark) != std::wstring::npos; }

void CQqWxLogin::OnExternalCall(std::wstring_view name, std::span<const kit::ScriptValue> arguments) {
  // An exact comparison is enough because Invoke passes the registered name, whatever case or
  // width the page used.
  if (name != kLoginFinish || arguments.empty()) {
    return;
  }
  auto& session = session::CSessionMgr::Instance();
  if (IsLoginMode()) {
    StoreLoginResult(base::WideToUtf8(FirstArgumentText(arguments)));
  } else if (IsWeChat()) {
    session.EditUser([](session::UserInfo& user) { user.bind_weixin = true; });
  } else {
    session.EditUser([](session::UserInfo& user) { user.bind_qq = true; });
  }
  // Reached for both login and binding results.
  RouteAfterLogin(true, GetOwner(), kShowLoginWindow, nullptr, false);
}

// A result that is not a JSON object stores an empty token and empty members.
void CQqWxLogin::StoreLoginResult(const std::string& resultText) const {
  Json::Value result;
  (void)net::JsonParse(resultText, result);
  // A missing Authorization member gives an empty token; for QQ the stored token is then "Bearer "
  // with nothing after it.
  const std::string token = net::JsonString(result, "Authorization", "");
  auto& session = session::CSessionMgr::Instance();
  session.UpdateToken(IsWeChat() ? token : std::string(kQqTokenPrefix) + token);
  session.EditUser(
      [&result](session::UserInfo& user) { net::ReadUserObject(result, user, net::DeleteTimestamp::Read); });
}

}  // namespace orrin::ui
