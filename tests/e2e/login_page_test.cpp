// The login page as a game opens it through the exports: the library initialised against the
// account server with the real skin, the windows driven through the kit's test driver. Every way
// in ends with the listener hearing OnLoginResult(true); a cached token logs in without a window;
// closing the login window is a failed login.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OrrinGameSDK.h"
#include "net/CGameApi.h"
#include "session/SessionApi.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "support/InitialisedSdkFixture.h"
#include "kit/testing/TestDriver.h"

namespace orrin::sdk {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kBackgroundWindow[] = L"Brumvel";

class LoginPageTest : public test::InitialisedSdkTest {
 protected:
  LoginPageTest() : InitialisedSdkTest(20s) {}

  // Opens the login page asynchronously, as a game with its own message loop does.
  [[nodiscard]] HWND OpenLogin() {
    EXPECT_EQ(OpenLoginPage(nullptr, true), 0);
    return driver_.WaitForWindow(L"login_normal");
  }

  void PassRealNameCheck() {
    HWND check = driver_.WaitForWindow(L"RealAuthentication");
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(driver_.Type(check, L"NameEdit", L"张三"));
    ASSERT_TRUE(driver_.Type(check, L"IDCardEdit", L"110105199003071239"));
    ASSERT_TRUE(driver_.Click(check, L"Confirm_btn"));
  }

  // An account made on the server before the page opens; the library's own session is left alone.
  void CreateAccount(const std::string& account, const std::string& password) {
    auto& session = session::CSessionMgr::Instance();
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().NormalRegister(errnoValue, account,
                                                               net::EncryptPassword(session.Pubkey(), password)));
    ASSERT_EQ(errnoValue, 0);
    session.ResetUserData();
    session.UpdateToken("");
  }

  [[nodiscard]] SdkUserInfo UserInfo() const {
    SdkUserInfo info{};
    GetUserInfo(&info);
    return info;
  }
};

TEST_F(LoginPageTest, EveryWayInEndsWithTheHostLoggedIn) {
  struct Case {
    const char* name;
    std::function<void(HWND)> play;
  };
  const Case cases[] = {
      {"visitor, then the real-name check",
       [this](HWND login) {
         ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
         ASSERT_TRUE(driver_.Click(login, L"Register"));
         PassRealNameCheck();
       }},
      {"registration, then the real-name check",
       [this](HWND login) {
         ASSERT_TRUE(driver_.Click(login, L"ImmRegister"));
         HWND form = driver_.WaitForWindow(L"ImmRegister");
         ASSERT_NE(form, nullptr);
         ASSERT_TRUE(driver_.Type(form, L"accEdit", L"pagereg01"));
         ASSERT_TRUE(driver_.Type(form, L"pswEdit", L"secret123"));
         ASSERT_TRUE(driver_.Type(form, L"pswConfirmEdit", L"secret123"));
         ASSERT_TRUE(driver_.Click(form, L"RegisterPolicy"));
         ASSERT_TRUE(driver_.Click(form, L"ConfirmRegister"));
         PassRealNameCheck();
       }},
      {"password of an account without a real name, then the real-name check",
       [this](HWND login) {
         ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
         ASSERT_TRUE(driver_.Type(login, L"accEdit", L"pagelogin01"));
         ASSERT_TRUE(driver_.Type(login, L"pswEdit", L"secret123"));
         ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
         PassRealNameCheck();
       }},
  };
  CreateAccount("pagelogin01", "secret123");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.Clear();
    session::CSessionMgr::Instance().UpdateToken("");  // no silent login with the last case's token
    HWND login = OpenLogin();
    ASSERT_NE(login, nullptr);
    c.play(login);
    ASSERT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));
    EXPECT_TRUE(FlowEnded());
    EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnLoginResult(true)"});
    const SdkUserInfo info = UserInfo();
    EXPECT_TRUE(info.login);
    EXPECT_TRUE(info.verified);
    EXPECT_EQ(info.age, 36u);
  }
}

TEST_F(LoginPageTest, ACachedTokenLogsInWithoutAWindow) {
  HWND login = OpenLogin();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
  ASSERT_TRUE(driver_.Click(login, L"Register"));
  PassRealNameCheck();
  ASSERT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));
  ASSERT_TRUE(FlowEnded());
  listener_.Clear();
  Server().ClearRecords();

  // Synchronous, as a game without its own loop calls it: it returns once the login is done.
  EXPECT_EQ(OpenLoginPage(nullptr, false), 0);
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnLoginResult(true)"});
  EXPECT_EQ(CountRequestsTo("/account/info"), 1u);
  EXPECT_TRUE(driver_.FindWindows(kBackgroundWindow).empty()) << "no window for a cached token";
  EXPECT_TRUE(UserInfo().login);
}

TEST_F(LoginPageTest, ClosingTheLoginWindowIsAFailedLogin) {
  struct Case {
    const char* name;
    const char* cachedToken;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"no cached token", "", {"OnLoginResult(false)"}},
      // The server's answer to the stale token tells the host first.
      {"a cached token the server rejects", "not-a-token", {"OnTokenInvalid()", "OnLoginResult(false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.Clear();
    session::CSessionMgr::Instance().UpdateToken(c.cachedToken);
    HWND login = OpenLogin();
    ASSERT_NE(login, nullptr) << "the login window is shown";
    ASSERT_TRUE(driver_.Click(login, L"close_btn"));
    ASSERT_TRUE(listener_.WaitForCall("OnLoginResult(false)"));
    EXPECT_TRUE(FlowEnded());
    EXPECT_EQ(listener_.Calls(), c.calls);
    EXPECT_FALSE(UserInfo().login);
  }
}

}  // namespace
}  // namespace orrin::sdk
