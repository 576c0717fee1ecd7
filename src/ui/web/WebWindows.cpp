#include "ui/web/WebWindows.h"

#include "ui/framework/WindowFactory.h"
#include "ui/web/CQqWxLogin.h"

namespace orrin::ui {

namespace {

void RegisterWebLogin(WndKind kind, int weChat) {
  RegisterWindowKind(
      kind,
      [weChat](HWND owner, kit::LPARAM argument) -> std::unique_ptr<CWndBaseVirtual> {
        return std::make_unique<CQqWxLogin>(owner, weChat, CWebWnd::TakeAddressBuffer(argument));
      },
      // A new window took its address when it was made; a window shown again takes the new one,
      // which its show then loads.
      [](CWndBaseVirtual& child, kit::LPARAM argument, bool created) {
        if (!created) {
          static_cast<CWebWnd&>(child).SetUrl(CWebWnd::TakeAddressBuffer(argument));
        }
      });
}

}  // namespace

void RegisterWebWindows() {
  RegisterWebLogin(WndKind::QQLogin, 0);
  RegisterWebLogin(WndKind::WeChatLogin, 1);
}

}  // namespace orrin::ui
