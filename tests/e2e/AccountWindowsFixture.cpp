#include "AccountWindowsFixture.h"

#include <cstring>

#include "base/Text.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/StandInWindow.h"
#include "ui/account/AccountWindows.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/WindowFactory.h"
#include "ui/pay/PayWindows.h"
#include "kit/MessageApi.h"

namespace orrin::ui::e2e {

namespace {

constexpr orrin::test::StandIn kStandIns[] = {
    {WndKind::Calendar, L"Calendar", L"Calendar.xml"},
    {WndKind::AntiAddictionPay, L"login_AntiAddiction", L"login_AntiAddiction.xml"},
};

std::mutex g_webLoginMutex;
// Written from the window factory's callback and read from the test thread, hence the mutex.
std::vector<WebLoginOpening> g_webLoginOpenings;  // guarded by g_webLoginMutex

// Stands in for a web login window: takes over the address buffer of the switch, as the real
// window does, and keeps the address.
void RegisterWebLoginStandIn(WndKind kind, const wchar_t* className, const wchar_t* layout) {
  RegisterWindowKind(kind,
                     [kind, className, layout](HWND owner, kit::LPARAM argument) -> std::unique_ptr<CWndBaseVirtual> {
                       // A zero argument is recorded as an empty address instead of being read.
                       auto* buffer = reinterpret_cast<char*>(argument);
                       {
                         std::lock_guard guard(g_webLoginMutex);
                         g_webLoginOpenings.push_back({kind, buffer != nullptr ? std::string(buffer) : std::string()});
                       }
                       delete[] buffer;
                       return std::make_unique<orrin::test::StandInWindow>(owner, kind, className, layout);
                     });
}

}  // namespace

void AccountWindowsTest::SetUp() {
  WindowFlowTest::SetUp();
  RegisterAccountWindows();
  RegisterPayWindows();
  orrin::test::RegisterStandIns(kStandIns);
  RegisterWebLoginStandIn(WndKind::QQLogin, L"login_qq", L"login_qq.xml");
  RegisterWebLoginStandIn(WndKind::WeChatLogin, L"login_wx", L"login_wx.xml");
  std::lock_guard guard(g_webLoginMutex);
  g_webLoginOpenings.clear();
}

void AccountWindowsTest::TearDown() {
  session::CSessionMgr::Instance().StopDeleteAccountTimerThread();
  WindowFlowTest::TearDown();
}

std::vector<WebLoginOpening> AccountWindowsTest::WebLoginOpenings() {
  std::lock_guard guard(g_webLoginMutex);
  return g_webLoginOpenings;
}

void AccountWindowsTest::LogInAccount(const std::string& account, const std::string& password) {
  auto& session = session::CSessionMgr::Instance();
  // Starts at 1 so that a call which never sets it fails the check against 0.
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().NormalRegister(errnoValue, account,
                                                             net::EncryptPassword(session.Pubkey(), password)));
  ASSERT_EQ(errnoValue, 0);
  // The bind flag is what tells an account login from a visitor's; LogInVisitor asserts it is
  // false.
  ASSERT_TRUE(session.User().bind);
  Server().ClearRecords();
}

void AccountWindowsTest::LogInVisitor() {
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_FALSE(session::CSessionMgr::Instance().User().bind);
  Server().ClearRecords();
}

void AccountWindowsTest::BindEmailOnServer(const std::string& email) {
  auto& api = session::SessionApi::Instance();
  int32_t errnoValue = 1;
  ASSERT_TRUE(api.SendMailCode(errnoValue, email, "bind"));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_TRUE(api.BindMail(errnoValue, email, LastCode(email, "bind")));
  ASSERT_EQ(errnoValue, 0);
  Server().ClearRecords();
}

void AccountWindowsTest::BindPhoneOnServer(const std::string& phone) {
  auto& api = session::SessionApi::Instance();
  int32_t errnoValue = 1;
  std::string captchaUrl;
  ASSERT_TRUE(api.PhoneCode(errnoValue, captchaUrl, phone, "", ""));
  ASSERT_EQ(errnoValue, 0);
  std::string code;
  // Keeps the last code sent to this phone; unlike LastCode, the purpose is not checked.
  for (const auto& message : Server().Outbox()) {
    if (message.address == phone) {
      code = message.code;
    }
  }
  ASSERT_FALSE(code.empty());
  ASSERT_TRUE(api.PhoneLogin(errnoValue, phone, code, "", "", "1"));
  ASSERT_EQ(errnoValue, 0);
  Server().ClearRecords();
}

std::string AccountWindowsTest::LastCode(const std::string& address, const std::string& purpose) {
  const auto outbox = Server().Outbox();
  // Walks back from the newest message, so when two codes share an address and purpose the later
  // one is returned; an empty string means no message matched.
  for (auto message = outbox.rbegin(); message != outbox.rend(); ++message) {
    if (message->address == address && message->purpose == purpose) {
      return message->code;
    }
  }
  return {};
}

int32_t AccountWindowsTest::LoginErrno(const std::string& account, const std::string& password) {
  auto& session = session::CSessionMgr::Instance();
  int32_t errnoValue = 1;
  // EXPECT instead of ASSERT because the function returns a value; a failed call returns
  // errnoValue, still 1 if untouched.
  EXPECT_TRUE(session::SessionApi::Instance().NormalLogin(errnoValue, account,
                                                          net::EncryptPassword(session.Pubkey(), password)));
  return errnoValue;
}

void AccountWindowsTest::Retype(HWND window, const std::wstring& field, const std::wstring& text) {
  // One backspace per character now in the field clears it: a field holding "abc" is typed
  // "\b\b\b" followed by the text, and the read after it checks that nothing old remained.
  const std::wstring erase(Read(window, field).text.size(), L'\b');
  ASSERT_TRUE(driver_.Type(window, field, erase + text));
  ASSERT_EQ(Read(window, field).text, text);
}

void AccountWindowsTest::SwitchFlowTo(WndKind kind, kit::LPARAM argument) {
  // Posted, not sent, so the switch only takes effect once PumpUntilIdle dispatches it.
  kit::PostMessageW(BackgroundWindow(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(kind), argument);
  EXPECT_TRUE(driver_.PumpUntilIdle());
}

HWND AccountWindowsTest::WaitShown(const std::wstring& className) {
  // Pumping first lets pending switches create their windows before the wait; a window that never
  // appears gives nullptr and a test failure.
  EXPECT_TRUE(driver_.PumpUntilIdle());
  HWND window = driver_.WaitForWindow(className);
  EXPECT_NE(window, nullptr) << "no window " << base::WideToUtf8(className);
  return window;
}

}  // namespace orrin::ui::e2e
