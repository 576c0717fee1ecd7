// The password login window end to end: its fields, the agreement gate, the input check in its
// order, server errors at the clicked button, the recovery hand-off and the routing after a login.

#include <algorithm>

#include "WindowFlowFixture.h"
#include "session/CSessionMgr.h"
#include "kit/MessageApi.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

// The window name used to open the login window and to check whether it is shown.
constexpr wchar_t kLogin[] = L"login_normal";
// The refusal shown at the box when it is clear. The registration window shows the same text.
constexpr wchar_t kAgreementRefusal[] = L"请阅读并购选协议";
// The text for an exchange that got no answer. It is the same text the registration window shows
// for a dropped connection.
constexpr wchar_t kNetworkError[] = L"网络错误，请稍后重试!";

// A verified adult who may play, as the server describes one.
constexpr char kAllowedUser[] = R"({"errno":0,"data":{"user_id":"u-allowed","username":"allowed1","realname_info":)"
                                R"({"is_verified":true,"age":30,"anti_addiction":{"can_play":true}}}})";

// Builds on the same WindowFlowTest fixture as the registration tests, always opening the password
// login window.
class CNormalWndTest : public WindowFlowTest {
 protected:
  // Always opens in Login mode. The close test calls Open itself to try the other modes.
  HWND OpenLogin() { return Open(SessionMode::Login, WndKind::NormalLogin, kLogin); }
  // LoginPolicy is the agreement text. Clicking it toggles the box, so this must run once per
  // fresh window.
  void TickAgreement(HWND login) {
    ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
    ASSERT_EQ(driver_.ReadControl(login, L"ck_sel_protocol")->selected, std::optional<bool>(true));
  }
  // Fills only the two fields. The caller clicks whichever button it is testing.
  void TypeCredentials(HWND login, const std::wstring& account, const std::wstring& password) {
    ASSERT_TRUE(driver_.Type(login, L"accEdit", account));
    ASSERT_TRUE(driver_.Type(login, L"pswEdit", password));
  }
};

TEST_F(CNormalWndTest, FieldsHaveTheirHintsLimitsAndTabKeys) {
  HWND login = OpenLogin();
  ASSERT_NE(login, nullptr);
  // accEdit's limit of 0 goes with the next test, where the field keeps 21 characters. pswEdit is
  // limited to 20 and carries the tab-key flag.
  const FieldSetUp fields[] = {
      {L"accEdit", L"账号为6到20位，数字+字母组合", 0, false},
      {L"pswEdit", L"密码为6到20位，数字+字母组合", 20, true},
  };
  ExpectFieldsSetUp(login, fields);
  // Both hints show while the fields are empty, and the account field takes focus when the window
  // opens.
  EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->hintShown);
  EXPECT_TRUE(driver_.ReadControl(login, L"pswEdit")->hintShown);
  EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->focused) << "the account field has the focus";
  ExpectReported("Open_CNormalWnd");
}

TEST_F(CNormalWndTest, AccountFieldTakesMoreThanTwentyCharactersAndTheCheckRefusesThem) {
  HWND login = OpenLogin();
  TickAgreement(login);
  // "abcdefghij0123456789x" has 21 characters. The field keeps them all, and the check refuses the
  // account before it looks at the valid "abc123".
  TypeCredentials(login, L"abcdefghij0123456789x", L"abc123");
  EXPECT_EQ(driver_.ReadControl(login, L"accEdit")->text.size(), 21u);
  ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
  ExpectTipAt(login, L"accEdit", L"账号格式输入错误");
  EXPECT_EQ(CountRequestsTo("/account/login"), 0u);
}

// With the box clear, the buttons that sign in refuse at the box and send nothing; the others work.
TEST_F(CNormalWndTest, AgreementGateRefusesOnlyTheButtonsThatSignIn) {
  struct Case {
    const wchar_t* button;
    bool refused;
  };
  // The five buttons that sign in or register a visitor are refused. The other five must never
  // show the agreement refusal.
  const Case cases[] = {
      {L"ConfirmLogin", true},   {L"Register", true},          {L"QQlogin", true},    {L"WXlogin", true},
      {L"PHlogin", true},        {L"ImmRegister", false},      {L"forgetPSW", false}, {L"LoginPolicy", false},
      {L"PrivacyPolicy", false}, {L"ServiceAgreement", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button, c.button + wcslen(c.button)));
    // Records are cleared per button, so the empty-requests check covers only this click.
    Server().ClearRecords();
    HWND login = OpenLogin();
    ASSERT_NE(login, nullptr);
    // Counting pages before the click lets the page-opening buttons be checked as opening exactly
    // one page.
    const size_t pagesBefore = shell_.Opened().size();
    ASSERT_TRUE(driver_.Click(login, c.button));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    const ShownTip tip = NextTip(login);
    if (c.refused) {
      EXPECT_TRUE(tip.visible);
      EXPECT_EQ(tip.text, kAgreementRefusal);
      EXPECT_TRUE(Server().Requests().empty()) << "a refused click sent a request";
      EXPECT_TRUE(Visible(kLogin));
    } else {
      // An unrefused button may still show a tip of its own, as forgetPSW does, just not the
      // agreement refusal.
      EXPECT_NE(tip.text, kAgreementRefusal);
    }
    // The tip is released before the per-button checks so the next case starts without one.
    LetTipGo();
    const std::wstring button = c.button;
    // Each unrefused button has its own outcome. ImmRegister swaps windows, forgetPSW asks for an
    // account name because the field is empty, and LoginPolicy ticks the box. The agreement pages
    // each open one page; refused rows skip that last branch.
    if (button == L"ImmRegister") {
      EXPECT_TRUE(Visible(L"ImmRegister"));
      EXPECT_FALSE(Visible(kLogin));
    } else if (button == L"forgetPSW") {
      EXPECT_EQ(tip.text, L"找回密码前,请先输入账户名!");
    } else if (button == L"LoginPolicy") {
      EXPECT_EQ(driver_.ReadControl(login, L"ck_sel_protocol")->selected, std::optional<bool>(true));
    } else if (!c.refused) {
      EXPECT_EQ(shell_.Opened().size(), pagesBefore + 1);
    }
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// With the box ticked, the other ways in go on: QQ and WeChat post their switch (no window is
// registered for them here, so the login window stays), the phone button shows the phone window.
TEST_F(CNormalWndTest, TickedAgreementLetsTheOtherWaysInGoOn) {
  HWND login = OpenLogin();
  TickAgreement(login);
  // QQ and WeChat post their switch, but no window is registered for them here. So no tip appears
  // and the login window stays.
  for (const wchar_t* button : {L"QQlogin", L"WXlogin"}) {
    SCOPED_TRACE(std::string(button, button + wcslen(button)));
    ASSERT_TRUE(driver_.Click(login, button));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ExpectNoTip(login);
    EXPECT_TRUE(Visible(kLogin));
  }
  ASSERT_TRUE(driver_.Click(login, L"PHlogin"));
  ASSERT_NE(driver_.WaitForWindow(L"login_phone"), nullptr);
  EXPECT_FALSE(Visible(kLogin));
  // None of the three ways in sent a request.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(CNormalWndTest, ClickingTheAgreementTextTwiceLeavesTheBoxAsItWas) {
  HWND login = OpenLogin();
  ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
  EXPECT_EQ(driver_.ReadControl(login, L"ck_sel_protocol")->selected, std::optional<bool>(true));
  ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
  EXPECT_EQ(driver_.ReadControl(login, L"ck_sel_protocol")->selected, std::optional<bool>(false));
}

TEST_F(CNormalWndTest, AgreementPagesOpenOnTheServiceSite) {
  HWND login = OpenLogin();
  ASSERT_TRUE(driver_.Click(login, L"PrivacyPolicy"));
  ASSERT_TRUE(driver_.Click(login, L"ServiceAgreement"));
  EXPECT_EQ(shell_.Opened(), (std::vector<std::string>{"https://www.orrin.example/cms/agreements/privacy_chs.html",
                                                       "https://www.orrin.example/cms/agreements/service_chs.html"}));
}

// Accounts and passwords in the order the check reads them: the account first, so an empty or
// malformed account is refused before the password is looked at.
TEST_F(CNormalWndTest, LoginInputCheckRefusesInOrderAndSendsNothing) {
  struct Case {
    const wchar_t* account;
    const wchar_t* password;
    const wchar_t* field;
    const wchar_t* text;
  };
  // Account rows come first. An empty account is refused even with a valid password, and so are 5
  // or 21 characters, an underscore or non-ASCII characters. Password rows cover letters only,
  // digits only, a symbol, 4 characters and full-width letters and digits.
  const Case cases[] = {
      {L"", L"", L"accEdit", L"账号格式输入错误"},
      {L"", L"abc123", L"accEdit", L"账号格式输入错误"},
      {L"abc12", L"abc123", L"accEdit", L"账号格式输入错误"},
      {L"abcdefghij0123456789x", L"abc123", L"accEdit", L"账号格式输入错误"},
      {L"abc_123", L"abc123", L"accEdit", L"账号格式输入错误"},
      {L"账号abcdef", L"abc123", L"accEdit", L"账号格式输入错误"},
      {L"abc123", L"", L"pswEdit", L"密码格式输入错误"},
      {L"abc123", L"abcdef", L"pswEdit", L"密码格式输入错误"},
      {L"abc123", L"123456", L"pswEdit", L"密码格式输入错误"},
      {L"abc123", L"abc12!", L"pswEdit", L"密码格式输入错误"},
      {L"abc123", L"ab12", L"pswEdit", L"密码格式输入错误"},
      {L"abc123", L"ａｂｃ１２３", L"pswEdit", L"密码格式输入错误"},
  };
  // Unlike the registration test, one window serves every case; hiding and showing it in between
  // gives each case empty fields.
  HWND login = OpenLogin();
  TickAgreement(login);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "account of " << wcslen(c.account) << ", password of " << wcslen(c.password));
    // Showing the window again empties both fields.
    ASSERT_TRUE(driver_.RunOnWindowThread(login, [login] {
      // Hide and show run on the window's own thread, where the window handles its show messages.
      kit::ShowWindow(login, kit::SW_HIDE);
      kit::ShowWindow(login, kit::SW_SHOW);
    }));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    // Confirms the fields really are empty, so this case's text is not added to the last one's.
    EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->text.empty());
    TypeCredentials(login, c.account, c.password);
    ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
    ExpectTipAt(login, c.field, c.text);
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(CNormalWndTest, ShortestValidAccountAndPasswordReachTheServerEncrypted) {
  HWND login = OpenLogin();
  TickAgreement(login);
  // Six characters each, the shortest accepted, with a capital in the account. The server then
  // refuses at ConfirmLogin because no such account exists.
  TypeCredentials(login, L"Abc123", L"a1b2c3");
  ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
  ExpectTipAt(login, L"ConfirmLogin", L"账号不存在");
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/account/login");
  std::string username, password;
  // The form fields are scanned by name, so their order in the request does not matter.
  for (const auto& [name, value] : requests[0].formFields) {
    if (name == "username") username = value;
    if (name == "password") password = value;
  }
  EXPECT_EQ(username, "Abc123");
  EXPECT_FALSE(password.empty());
  // The password must arrive non-empty and must not contain the typed "a1b2c3", which shows it was
  // sent encrypted.
  EXPECT_EQ(password.find("a1b2c3"), std::string::npos) << "the password went out in the clear";
}

// What a failed exchange shows, at the button that started it: the network error when no answer
// came, the error table's text for an errno.
TEST_F(CNormalWndTest, ServerErrorsShowAtTheClickedButton) {
  // The account exists with these credentials, so every failure below comes only from a dropped
  // connection or an injected errno.
  CreateAccount("player01", "secret12");
  struct Case {
    const wchar_t* button;
    bool dropConnection;
    int errnoValue;
    const wchar_t* text;
  };
  // Both the password login and the visitor Register button are covered. Any errno not given its
  // own text, such as 1, maps to a generic failure text.
  const Case cases[] = {
      {L"ConfirmLogin", true, 0, kNetworkError},     {L"ConfirmLogin", false, 4000, L"密码错误"},
      {L"ConfirmLogin", false, 3100, L"账号未登录"}, {L"ConfirmLogin", false, 1, L"失败"},
      {L"Register", true, 0, kNetworkError},         {L"Register", false, 5000, L"频率限制"},
      {L"Register", false, 8100, L"需要图片验证码"},
  };
  // The window is typed into once. Each failure must leave it shown and its fields unchanged for
  // the next case.
  HWND login = OpenLogin();
  TickAgreement(login);
  TypeCredentials(login, L"player01", L"secret12");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.button, c.button + wcslen(c.button)) << " errno " << c.errnoValue);
    ExpectClickFails(login, c.button, c.dropConnection, c.errnoValue, c.text);
    EXPECT_TRUE(Visible(kLogin));
    EXPECT_EQ(driver_.ReadControl(login, L"accEdit")->text, L"player01") << "the fields keep their contents";
  }
  // After all the failures the session is not logged in and the host has heard nothing.
  EXPECT_FALSE(session::CSessionMgr::Instance().loggedIn.load());
  EXPECT_TRUE(listener_.Calls().empty());
}

// After each way in: an unverified user goes on to real-name authentication; an allowed user
// finishes the login, the host hears OnLoginResult(true) and the flow closes.
TEST_F(CNormalWndTest, UnverifiedPasswordLoginGoesOnToRealName) {
  CreateAccount("player02", "secret12");
  HWND login = OpenLogin();
  TickAgreement(login);
  TypeCredentials(login, L"player02", L"secret12");
  ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  EXPECT_FALSE(Visible(kLogin));
  // The session's user comes straight from the login answer. The host hears nothing because the
  // flow goes on to the real-name window.
  EXPECT_EQ(session::CSessionMgr::Instance().User().username, "player02");
  EXPECT_TRUE(listener_.Calls().empty());
  EXPECT_EQ(CountRequestsTo("/account/info"), 0u) << "the login answer already holds the user";
}

TEST_F(CNormalWndTest, VisitorRegistrationGoesOnToRealName) {
  HWND login = OpenLogin();
  TickAgreement(login);
  ASSERT_TRUE(driver_.Click(login, L"Register"));
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  // The visitor request is sent once, and its answer gives the session a user_id.
  EXPECT_EQ(CountRequestsTo("/account/visitor"), 1u);
  EXPECT_FALSE(session::CSessionMgr::Instance().User().user_id.empty());
}

TEST_F(CNormalWndTest, AllowedUserFinishesTheLoginAndTheFlowCloses) {
  // Replaces the login answer with the verified adult who may play, so the flow finishes without
  // the real-name window.
  Server().InjectBodyFor("/account/login", kAllowedUser);
  HWND login = OpenLogin();
  TickAgreement(login);
  TypeCredentials(login, L"allowed1", L"secret12");
  ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
  // Join waits for the flow to end. After that the host must have heard exactly one successful
  // result.
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnLoginResult(true)"}));
  EXPECT_TRUE(session::CSessionMgr::Instance().loggedIn.load());
  EXPECT_EQ(session::CSessionMgr::Instance().User().user_id, "u-allowed");
}

// Closing ends the flow in every mode; only a login (Login or Downloader mode) is reported failed.
TEST_F(CNormalWndTest, CloseClosesTheFlowAndEndsALoginAsFailed) {
  struct Case {
    SessionMode mode;
    std::vector<std::string> calls;
  };
  // Only Login and Downloader report OnLoginResult(false); the page modes close silently.
  const Case cases[] = {
      {SessionMode::Login, {"OnLoginResult(false)"}},
      {SessionMode::Downloader, {"OnLoginResult(false)"}},
      {SessionMode::UserPage, {}},
      {SessionMode::PayPage, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
    listener_.Clear();
    HWND login = Open(c.mode, WndKind::NormalLogin, kLogin);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(driver_.Click(login, L"close_btn"));
    ASSERT_TRUE(flow_->Join());
    EXPECT_EQ(listener_.Calls(), c.calls);
    // Releasing the flow lets the next mode open a new one.
    flow_.reset();
  }
}

TEST_F(CNormalWndTest, ForgotPasswordNeedsAnAccountNameButDoesNotCheckIt) {
  HWND login = OpenLogin();
  // A stored username is set first to show that a click with an empty field clears it.
  session::CSessionMgr::Instance().EditUser([&](net::UserInfo& user) { user.username = "someone"; });
  ASSERT_TRUE(driver_.Click(login, L"forgetPSW"));
  ExpectTipAt(login, L"forgetPSW", L"找回密码前,请先输入账户名!");
  EXPECT_TRUE(session::CSessionMgr::Instance().User().username.empty());
  EXPECT_TRUE(Visible(kLogin));

  // "ab" is only 2 characters, yet it is taken as the username without a format check. Nothing is
  // sent to the server.
  ASSERT_TRUE(driver_.Type(login, L"accEdit", L"ab"));
  ASSERT_TRUE(driver_.Click(login, L"forgetPSW"));
  ASSERT_NE(driver_.WaitForWindow(L"forgot_password"), nullptr);
  EXPECT_EQ(session::CSessionMgr::Instance().User().username, "ab");
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(CNormalWndTest, ComingBackFromRegistrationShowsEmptyFields) {
  HWND login = OpenLogin();
  // Text is typed before leaving, to show that returning from registration empties both fields and
  // puts focus back on the account field.
  TypeCredentials(login, L"player03", L"secret12");
  ASSERT_TRUE(driver_.Click(login, L"ImmRegister"));
  HWND registration = driver_.WaitForWindow(L"ImmRegister");
  ASSERT_NE(registration, nullptr);
  ASSERT_TRUE(driver_.Click(registration, L"close_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Visible(kLogin));
  EXPECT_FALSE(Visible(L"ImmRegister"));
  EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->text.empty());
  EXPECT_TRUE(driver_.ReadControl(login, L"pswEdit")->text.empty());
  EXPECT_TRUE(driver_.ReadControl(login, L"accEdit")->focused);
}

}  // namespace
}  // namespace orrin::ui::e2e
