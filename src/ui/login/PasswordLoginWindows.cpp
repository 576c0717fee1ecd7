#include "ui/login/PasswordLoginWindows.h"

#include <memory>

#include "ui/login/CForgotPSW.h"
#include "ui/login/CImmediateRegister.h"
#include "ui/login/CNormalWnd.h"
#include "ui/login/CPhoneLogin.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui {

void RegisterPasswordLoginWindows() {
  RegisterWindowKind(WndKind::NormalLogin, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CNormalWnd>(owner);
  });
  // Every switch to the registration window says again whether it binds (a non-zero argument).
  RegisterWindowKind(
      WndKind::ImmediateRegister,
      [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
        return std::make_unique<CImmediateRegister>(owner);
      },
      [](CWndBaseVirtual& child, kit::LPARAM argument, bool) {
        if (auto* window = dynamic_cast<CImmediateRegister*>(&child)) {
          window->SetBindMode(argument != 0);
        }
      });
  RegisterWindowKind(WndKind::ForgotPassword, [](HWND owner, kit::LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CForgotPSW>(owner);
  });
  // The bind value is the argument of the switch that makes the phone window (1 from the account
  // centre); later switches to it keep the value it was made with.
  RegisterWindowKind(WndKind::PhoneLogin, [](HWND owner, kit::LPARAM argument) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CPhoneLogin>(owner, static_cast<int>(argument));
  });
}

}  // namespace orrin::ui
