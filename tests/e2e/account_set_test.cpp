// The account centre end to end against the account server: what it shows for a visitor, a bound
// account and one scheduled for deletion, where each button leads, bindings made elsewhere showing
// on the way back, and the host hearing that the page closed.

#include <string>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/WindowFactory.h"

namespace orrin::ui::e2e {
namespace {

constexpr wchar_t kCentre[] = L"AccountSetting";

class CAccountSetTest : public AccountWindowsTest {
 protected:
  struct Expected {
    std::wstring account;
    std::wstring accountButton;
    bool accountButtonEnabled;
    std::wstring email;
    bool emailGroupVisible;
    bool phoneBound;
  };

  void ExpectShows(HWND centre, const Expected& expected) {
    EXPECT_EQ(Read(centre, L"acc_text").text, expected.account);
    EXPECT_EQ(Read(centre, L"bind_acc_btn").text, expected.accountButton);
    EXPECT_EQ(Read(centre, L"bind_acc_btn").enabled, expected.accountButtonEnabled);
    EXPECT_EQ(Read(centre, L"email_text").text, expected.email);
    EXPECT_EQ(Read(centre, L"email_bind_group").visible, expected.emailGroupVisible);
    EXPECT_EQ(Read(centre, L"phone_btn").text, expected.phoneBound ? L"已绑定" : L"未绑定>");
    EXPECT_EQ(Read(centre, L"phone_btn").enabled, !expected.phoneBound);
    for (const wchar_t* button : {L"qq_btn", L"wechat_btn"}) {
      EXPECT_EQ(Read(centre, button).text, L"未绑定>");
      EXPECT_TRUE(Read(centre, button).enabled);
    }
  }
};

TEST_F(CAccountSetTest, AVisitorSeesNothingBoundAndMayBindAnAccountName) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ExpectShows(centre, {L"账号 --", L"绑定账号", true, L"邮  箱     --", true, false});
  ExpectReported("Open_CAccountSet");
  ASSERT_TRUE(driver_.Click(centre, L"bind_acc_btn"));
  HWND form = WaitShown(L"ImmRegister");
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(Visible(kCentre));
}

// The bindings come from the server's account record: e-mail and phone bound there show once the
// session has read the record again.
TEST_F(CAccountSetTest, ABoundAccountShowsItsNameAddressAndPhone) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("centreBound1", "secret123"));
  ASSERT_NO_FATAL_FAILURE(BindEmailOnServer("centre.bound@example.com"));
  ASSERT_NO_FATAL_FAILURE(BindPhoneOnServer("13800001111"));
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().GetUserInfo(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ExpectShows(centre, {L"账号 centreBound1", L"账号已绑定centreBound1", false, L"邮  箱  centre.bound@example.com",
                       false, true});
}

// An account scheduled for deletion goes from the delete button straight to its countdown; any
// other goes to the deletion request.
TEST_F(CAccountSetTest, TheDeleteButtonLeadsByTheDeletionSchedule) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("centreDel01", "secret123"));
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(driver_.Click(centre, L"del_acc_btn"));
  ASSERT_NE(WaitShown(L"delete_account"), nullptr);
  EXPECT_FALSE(Visible(L"deleted_timer"));

  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().DeleteAccount(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_NE(session::CSessionMgr::Instance().User().delete_timestamp, 0);
  SwitchFlowTo(WndKind::AccountSettings);
  ASSERT_TRUE(driver_.Click(centre, L"del_acc_btn"));
  HWND timer = WaitShown(L"deleted_timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(Read(timer, L"delete_timer").visible);
  EXPECT_FALSE(Read(timer, L"delete_complete").visible);
  EXPECT_FALSE(Visible(L"delete_account"));
}

TEST_F(CAccountSetTest, EachButtonLeadsToItsWindow) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  struct Case {
    const wchar_t* button;
    const wchar_t* window;
  };
  const Case cases[] = {
      {L"calender_btn", L"Calendar"},
      {L"bind_email_btn", L"Bind_email"},
      {L"wechat_btn", L"login_wx"},
      {L"qq_btn", L"login_qq"},
      {L"phone_btn", L"login_phone"},
      {L"del_acc_btn", L"delete_account"},
      {L"change_psw_btn", L"change_password"},
      {L"bind_acc_btn", L"ImmRegister"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.button));
    ASSERT_TRUE(driver_.Click(centre, c.button));
    HWND shown = WaitShown(c.window);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(Visible(kCentre));
    SwitchFlowTo(WndKind::AccountSettings);
    ASSERT_TRUE(Visible(kCentre));
  }
  // The web login pages open in bind mode with their own addresses.
  const auto openings = WebLoginOpenings();
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(openings[0].kind, WndKind::WeChatLogin);
  EXPECT_EQ(openings[0].address, session::SessionApi::Instance().WeChatWebLoginUrl("1"));
  EXPECT_EQ(openings[1].kind, WndKind::QQLogin);
  EXPECT_EQ(openings[1].address, session::SessionApi::Instance().QQWebLoginUrl("1"));
  EXPECT_TRUE(Server().Requests().empty()) << "no button of the centre calls the server itself";
  EXPECT_TRUE(listener_.Calls().empty());
}

// Before the QQ and WeChat windows exist the two buttons do nothing.
TEST_F(CAccountSetTest, WebLoginButtonsWithoutTheirWindowsChangeNothing) {
  UnregisterWindowKind(WndKind::QQLogin);
  UnregisterWindowKind(WndKind::WeChatLogin);
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(driver_.Click(centre, L"qq_btn"));
  ASSERT_TRUE(driver_.Click(centre, L"wechat_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Visible(kCentre));
}

TEST_F(CAccountSetTest, ClosingTellsTheHostAndLogoutReturnsToTheLoginWindow) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(driver_.Click(centre, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnUserPageClosed()"});

  listener_.Clear();
  centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(driver_.Click(centre, L"logout_btn"));
  ASSERT_NE(WaitShown(L"login_normal"), nullptr);
  EXPECT_TRUE(listener_.WaitForCall("OnLogoutResult(true)"));
  EXPECT_TRUE(session::CSessionMgr::Instance().Token().empty());
  EXPECT_FALSE(Visible(kCentre));
}

// A binding made in another window of the flow shows as soon as the flow is back: the registration
// window opened in bind mode attaches a name to the visitor instead of making a new account.
TEST_F(CAccountSetTest, BindingsMadeElsewhereShowOnTheWayBack) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = OpenCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(driver_.Click(centre, L"bind_acc_btn"));
  HWND form = WaitShown(L"ImmRegister");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(driver_.Type(form, L"accEdit", L"centreLater1"));
  ASSERT_TRUE(driver_.Type(form, L"pswEdit", L"secret123"));
  ASSERT_TRUE(driver_.Type(form, L"pswConfirmEdit", L"secret123"));
  ASSERT_TRUE(driver_.Click(form, L"RegisterPolicy"));
  ASSERT_TRUE(driver_.Click(form, L"ConfirmRegister"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_EQ(Read(centre, L"acc_text").text, L"账号 centreLater1");
  EXPECT_EQ(Read(centre, L"bind_acc_btn").text, L"账号已绑定centreLater1");
  EXPECT_FALSE(Read(centre, L"bind_acc_btn").enabled);
}

}  // namespace
}  // namespace orrin::ui::e2e
