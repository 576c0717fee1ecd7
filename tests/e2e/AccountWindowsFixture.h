#pragma once
// What the tests of the account centre, its e-mail and password windows, the deletion dialogs and
// the payment window share, on top of the password login fixture (server, skin, virtual clock,
// driver, listener, statistics): the account and payment windows registered, stand-ins for the
// calendar and the payment-limit dialog, recording windows for the QQ and WeChat web login, and a
// player logged in on the server.

#include <mutex>
#include <string>
#include <vector>

#include "WindowFlowFixture.h"

namespace orrin::ui::e2e {

// The window class of the web login stand-ins ("login_qq" / "login_wx"), keeping the address
// each was opened with.
struct WebLoginOpening {
  WndKind kind;
  std::string address;
};

class AccountWindowsTest : public WindowFlowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers `account` on the server: the session is logged in with it (bound name, password).
  void LogInAccount(const std::string& account, const std::string& password);
  // A new visitor is logged in (no name, no password).
  void LogInVisitor();
  // Binds `email` to the logged-in account through the server, with the code from its outbox.
  void BindEmailOnServer(const std::string& email);
  // Binds a phone number to the logged-in account through the server, with the SMS code.
  void BindPhoneOnServer(const std::string& phone);
  // The latest code the server sent to `address` for `purpose`; empty when none.
  [[nodiscard]] static std::string LastCode(const std::string& address, const std::string& purpose);
  // The errno of a password login through the API (the session then holds that login).
  [[nodiscard]] static int32_t LoginErrno(const std::string& account, const std::string& password);

  // Opens the account centre as the user page does.
  [[nodiscard]] HWND OpenCentre() {
    return Open(session::SessionMode::UserPage, WndKind::AccountSettings, L"AccountSetting");
  }
  [[nodiscard]] kit::ControlState Read(HWND window, const std::wstring& name) {
    return driver_.ReadControl(window, name).value();
  }
  // Replaces the text of a field as a user would: erases it, then types `text`.
  void Retype(HWND window, const std::wstring& field, const std::wstring& text);
  // Posts WM_SDK_SWITCH (kind, argument) to the flow's background window.
  void SwitchFlowTo(WndKind kind, kit::LPARAM argument = 0);
  // Waits for the window of `className` to be shown; the window.
  [[nodiscard]] HWND WaitShown(const std::wstring& className);
  [[nodiscard]] static HWND BackgroundWindow() { return kit::TestDriver().FindWindow(L"Brumvel"); }
  [[nodiscard]] static std::vector<WebLoginOpening> WebLoginOpenings();
};

}  // namespace orrin::ui::e2e
