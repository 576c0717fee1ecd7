// The account centre's QQ and WeChat buttons with the real web windows: the page opens in bind
// mode, the person authorises an identity on the server's page, the page hands its result to
// LoginFinish, and the centre shows the binding on the way back.

#include <string>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "ui/web/WebWindows.h"

namespace orrin::ui::e2e {
namespace {

class AccountCentreWebBindingTest : public AccountWindowsTest {
 protected:
  void SetUp() override {
    AccountWindowsTest::SetUp();
    WireWebWindows();  // the real windows in place of the recording stand-ins
  }

  // The result the server's page handed over last on `channel`, as its outbox holds it.
  std::string LastPageResult(const std::string& channel) {
    std::string result;
    for (const auto& message : Server().Outbox()) {
      if (message.channel == channel) {
        result = message.code;
      }
    }
    return result;
  }
};

TEST_F(AccountCentreWebBindingTest, EachProviderBindsAndTheCentreShowsIt) {
  struct Case {
    const wchar_t* button;
    const wchar_t* pageClass;
    const char* channel;
    bool session::UserInfo::*flag;
  };
  const Case cases[] = {{L"qq_btn", L"login_qq", "qq", &session::UserInfo::bind_qq},
                        {L"wechat_btn", L"login_wx", "wechat", &session::UserInfo::bind_weixin}};
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  const std::string token = session::CSessionMgr::Instance().Token();
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(Read(centre, c.button).text, L"未绑定>");
    ASSERT_TRUE(driver_.Click(centre, c.button));
    HWND page = WaitShown(c.pageClass);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_TRUE(driver_.SubmitPageForm(
        page, L"browser", {{L"account", base::Utf8ToWide(std::string(c.channel) + "_centre_" + token.substr(0, 10))}}));
    const std::string result = LastPageResult(c.channel);
    ASSERT_FALSE(result.empty()) << "the page handed nothing over";
    const auto call = driver_.CallScript(page, L"browser", L"LoginFinish", {base::Utf8ToWide(result)});
    ASSERT_TRUE(call.has_value() && call->status == kit::ScriptCallStatus::Ok);

    ASSERT_NE(WaitShown(L"AccountSetting"), nullptr);
    EXPECT_TRUE(session::CSessionMgr::Instance().User().*c.flag);
    EXPECT_EQ(Read(centre, c.button).text, L"已绑定");
    EXPECT_FALSE(Read(centre, c.button).enabled);
    EXPECT_EQ(session::CSessionMgr::Instance().Token(), token) << "a binding keeps the login";
  }
}

// A page that answers with an HTTP error still ends the loading line: the bind page refuses a token
// the server no longer knows with 401, the player sees that page (it has no form to authorise with)
// instead of 加载中 animating for ever, and can go back to the centre, where nothing changed.
TEST_F(AccountCentreWebBindingTest, APageAnsweringAnHttpErrorEndsTheLoadingLine) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  session::CSessionMgr::Instance().UpdateToken("stale-token-the-server-never-issued");
  Server().ClearRecords();
  ASSERT_TRUE(driver_.Click(centre, L"qq_btn"));
  HWND page = WaitShown(L"login_qq");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_EQ(CountRequestsTo("/third/qqWebLogin"), 1u);

  EXPECT_FALSE(Read(page, L"loading_label").visible);
  EXPECT_TRUE(Read(page, L"browser_container").visible);
  const std::wstring label = Read(page, L"loading_label").text;
  ASSERT_TRUE(driver_.AdvanceClock(2000ms));
  EXPECT_EQ(Read(page, L"loading_label").text, label) << "the loading line still animates";
  EXPECT_FALSE(driver_.SubmitPageForm(page, L"browser", {{L"account", L"qq_stale"}}))
      << "the refusal page offered a form";

  ASSERT_TRUE(driver_.Click(page, L"return_btn"));
  ASSERT_NE(WaitShown(L"AccountSetting"), nullptr);
  EXPECT_FALSE(session::CSessionMgr::Instance().User().bind_qq);
  EXPECT_EQ(Read(centre, L"qq_btn").text, L"未绑定>");
}

}  // namespace
}  // namespace orrin::ui::e2e
