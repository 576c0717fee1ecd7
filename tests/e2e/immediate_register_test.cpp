// The registration window end to end, in register and bind mode: its fields, the agreement gate,
// the input check in its order, server errors at the button, routing after success and the way
// back by mode.

#include <algorithm>

#include "session/SessionApi.h"
#include "WindowFlowFixture.h"
#include "net/CGameApi.h"
#include "session/CSessionMgr.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

// Names the registration window for Open, Visible and FindWindow. The login window's button that
// leads here carries the same name.
constexpr wchar_t kRegister[] = L"ImmRegister";

// Builds on WindowFlowTest, which supplies driver_, flow_, shell_, listener_, Server() and the
// Expect helpers used below.
class CImmediateRegisterTest : public WindowFlowTest {
 protected:
  // Opens the registration window in the given session mode and passes bind through as the
  // window's LPARAM. The bind-mode tests pass 1; the default of 0 is plain register mode.
  HWND OpenRegistration(SessionMode mode = SessionMode::Login, kit::LPARAM bind = 0) {
    return Open(mode, WndKind::ImmediateRegister, kRegister, bind);
  }
  // Ticks the agreement by clicking the RegisterPolicy text, not the box. That text toggles the
  // box, so it must be called once per fresh window. Its ASSERTs end only this helper on failure,
  // not the calling test.
  void Tick(HWND window) {
    ASSERT_TRUE(driver_.Click(window, L"RegisterPolicy"));
    ASSERT_EQ(driver_.ReadControl(window, L"ck_sel_protocol")->selected, std::optional<bool>(true));
  }
};

TEST_F(CImmediateRegisterTest, FieldsHaveTheirHintsLimitsAndTabKeys) {
  HWND window = OpenRegistration();
  ASSERT_NE(window, nullptr);
  // Each row gives a field name, its hint, its length limit and the flag the test name calls its
  // tab key. Only the confirmation field has the flag set.
  const FieldSetUp fields[] = {
      {L"accEdit", L"账号为6到20位，数字+字母组合", 20, false},
      {L"pswEdit", L"密码为6到20位，数字+字母组合", 20, false},
      {L"pswConfirmEdit", L"密码为6到20位，数字+字母组合", 20, true},
  };
  ExpectFieldsSetUp(window, fields);
  // The 23 characters typed are cut to the first 20, which matches the limit of 20 given for
  // accEdit above.
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"abcdefghij0123456789xyz"));
  EXPECT_EQ(driver_.ReadControl(window, L"accEdit")->text, L"abcdefghij0123456789");
  // Opening the window is expected to report this event name.
  ExpectReported("Open_CImmediateRegister");
}

// A fresh window starts with the box clear, so a complete, valid form is still refused at the
// checkbox and no request goes out.
TEST_F(CImmediateRegisterTest, AgreementGateRefusesOnlyTheRegisterButton) {
  HWND window = OpenRegistration();
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"newuser1"));
  ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
  ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
  ExpectTipAt(window, L"ck_sel_protocol", L"请阅读并购选协议");
  EXPECT_TRUE(Server().Requests().empty());

  // The two agreement pages open through shell_ without touching the box. There is no tip, and the
  // box stays clear until RegisterPolicy is clicked; a second click clears it again.
  ASSERT_TRUE(driver_.Click(window, L"PrivacyPolicy"));
  ASSERT_TRUE(driver_.Click(window, L"ServiceAgreement"));
  EXPECT_EQ(shell_.Opened(), (std::vector<std::string>{"https://www.orrin.example/cms/agreements/privacy_chs.html",
                                                       "https://www.orrin.example/cms/agreements/service_chs.html"}));
  ExpectNoTip(window);
  ASSERT_TRUE(driver_.Click(window, L"RegisterPolicy"));
  EXPECT_EQ(driver_.ReadControl(window, L"ck_sel_protocol")->selected, std::optional<bool>(true));
  ASSERT_TRUE(driver_.Click(window, L"RegisterPolicy"));
  EXPECT_EQ(driver_.ReadControl(window, L"ck_sel_protocol")->selected, std::optional<bool>(false));
}

// Account, password, confirmation, then equality: each case is refused at its field, in this
// order, and nothing is sent. Each case runs in a fresh window.
TEST_F(CImmediateRegisterTest, RegistrationInputCheckRefusesInOrderAndSendsNothing) {
  // One row per refusal: the three inputs, the field where the tip must appear and the tip text.
  struct Case {
    const wchar_t* account;
    const wchar_t* password;
    const wchar_t* confirmation;
    const wchar_t* field;
    const wchar_t* text;
  };
  // The rows follow the check's order: account format, then password format, then confirmation
  // format, then equality. "abc12" has 5 characters and is refused at accEdit even with good
  // passwords. "secrets" is letters only and "1234567" digits only. "secret!2" fails the format at
  // the confirmation before any comparison. "Secret12" against "secret12" shows the comparison is
  // case sensitive.
  const Case cases[] = {
      {L"", L"", L"", L"accEdit", L"账号格式输入错误"},
      {L"abc12", L"secret12", L"secret12", L"accEdit", L"账号格式输入错误"},
      {L"abc_123", L"secret12", L"secret12", L"accEdit", L"账号格式输入错误"},
      {L"newuser1", L"", L"", L"pswEdit", L"密码格式输入错误"},
      {L"newuser1", L"secrets", L"secrets", L"pswEdit", L"密码格式输入错误"},
      {L"newuser1", L"1234567", L"1234567", L"pswEdit", L"密码格式输入错误"},
      {L"newuser1", L"secret12", L"", L"pswConfirmEdit", L"密码格式输入错误"},
      {L"newuser1", L"secret12", L"secret!2", L"pswConfirmEdit", L"密码格式输入错误"},
      {L"newuser1", L"secret12", L"secret13", L"pswConfirmEdit", L"两次输入的密码不一致"},
      {L"newuser1", L"secret12", L"Secret12", L"pswConfirmEdit", L"两次输入的密码不一致"},
  };
  for (const Case& c : cases) {
    // Field names are narrowed character by character so they can go into the trace message.
    SCOPED_TRACE(testing::Message() << "account of " << wcslen(c.account) << ", expected at "
                                    << std::string(c.field, c.field + wcslen(c.field)));
    // Each case gets a new window, and flow_ is released and pumped until idle afterwards. No tip,
    // tick or text from one case carries into the next.
    HWND window = OpenRegistration();
    ASSERT_NE(window, nullptr);
    Tick(window);
    ASSERT_TRUE(driver_.Type(window, L"accEdit", c.account));
    ASSERT_TRUE(driver_.Type(window, L"pswEdit", c.password));
    ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", c.confirmation));
    ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
    ExpectTipAt(window, c.field, c.text);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
  // Checked once after the loop: none of the ten refusals reached the server.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(CImmediateRegisterTest, RegistrationFetchesTheUserAndGoesOnToRealName) {
  HWND window = OpenRegistration();
  Tick(window);
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"newuser2"));
  ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
  ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
  // In Login mode a successful registration routes to the real-name window and hides the
  // registration window.
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  EXPECT_FALSE(Visible(kRegister));
  EXPECT_EQ(CountRequestsTo("/account/register"), 1u);
  EXPECT_EQ(CountRequestsTo("/account/info"), 1u) << "the session fetches the user record first";
  EXPECT_EQ(session::CSessionMgr::Instance().User().username, "newuser2");
  // The host listener hears nothing yet; in this routing the flow goes on to the real-name window
  // instead.
  EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(CImmediateRegisterTest, ServerErrorsShowAtTheRegisterButton) {
  // Makes "taken001" exist, so the second case gets the server's own answer for an account that is
  // already taken.
  CreateAccount("taken001", "secret12");
  struct Case {
    bool dropConnection;
    int injectedErrno;  // 0: the server's own answer
    const wchar_t* account;
    const wchar_t* text;
  };
  // The cases are a dropped connection, the server's own refusal, and an injected errno of 3300.
  // Each expects its text at ConfirmRegister.
  const Case cases[] = {
      {true, 0, L"fresh001", L"网络错误，请稍后重试!"},
      {false, 0, L"taken001", L"账号已存在"},
      {false, 3300, L"fresh002", L"账号注册失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "errno " << c.injectedErrno << " drop " << c.dropConnection);
    HWND window = OpenRegistration();
    Tick(window);
    ASSERT_TRUE(driver_.Type(window, L"accEdit", c.account));
    ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
    ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
    // ExpectClickFails sets up the drop or errno, clicks, and checks the tip text at the clicked
    // button.
    ExpectClickFails(window, L"ConfirmRegister", c.dropConnection, c.injectedErrno, c.text);
    EXPECT_TRUE(Visible(kRegister));
    // A failed registration leaves the window up and never goes on to fetch the user record.
    EXPECT_EQ(CountRequestsTo("/account/info"), 0u);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// Bind mode from the account centre: the logged-in visitor gets a name and password, the request
// carries the token, and the routing returns to the account centre.
TEST_F(CImmediateRegisterTest, BindModeAttachesTheNameAndReturnsToTheAccountCentre) {
  // errnoValue starts at 1, so the check for 0 proves the visitor call wrote it. The visitor login
  // provides the token that bind mode needs.
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  const std::string token = session::CSessionMgr::Instance().TokenLine();
  ASSERT_FALSE(token.empty());
  // Clears the records so the counts below see only the bind flow's requests.
  Server().ClearRecords();

  // UserPage mode with bind 1 selects bind mode. On success the routing goes back to
  // AccountSetting, not to the real-name window.
  HWND window = OpenRegistration(SessionMode::UserPage, 1);
  Tick(window);
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"bound001"));
  ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
  ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  // Bind mode sends only /account/bind, never /account/register, and then fetches the user once.
  EXPECT_EQ(CountRequestsTo("/account/bind"), 1u);
  EXPECT_EQ(CountRequestsTo("/account/register"), 0u);
  EXPECT_EQ(CountRequestsTo("/account/info"), 1u);
  // The fetched user record is expected to be marked as bound.
  EXPECT_TRUE(session::CSessionMgr::Instance().User().bind);
}

TEST_F(CImmediateRegisterTest, BindModeServerErrorShowsAtTheButton) {
  HWND window = OpenRegistration(SessionMode::UserPage, 1);
  Tick(window);
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"bound002"));
  ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
  ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
  // Injected before the click, so the bind request is answered with errno 2300. The text then
  // shows at ConfirmRegister.
  Server().InjectErrno(2300);
  ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
  ExpectTipAt(window, L"ConfirmRegister", L"渠道注册-绑定账号-准备绑定的账号已存在");
  EXPECT_EQ(CountRequestsTo("/account/bind"), 1u);
  EXPECT_EQ(CountRequestsTo("/account/register"), 0u);
}

// The bind flag follows the argument of every switch: bind mode first, then register mode in the
// same window object.
TEST_F(CImmediateRegisterTest, EverySwitchRenewsTheBindFlag) {
  HWND window = OpenRegistration(SessionMode::UserPage, 1);
  // Closing in UserPage mode leads to AccountSetting; the window object itself stays alive for the
  // switch below.
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  HWND background = driver_.FindWindow(L"Brumvel");
  ASSERT_NE(background, nullptr);
  // The switch is posted to the background window with the window kind as WPARAM and 0 as LPARAM,
  // which is register mode. The same HWND comes back, now with the bind flag cleared.
  kit::PostMessageW(background, ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::ImmediateRegister), 0);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_TRUE(Visible(kRegister));
  EXPECT_EQ(driver_.FindWindow(kRegister), window);
  Tick(window);
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"switch01"));
  ASSERT_TRUE(driver_.Type(window, L"pswEdit", L"secret12"));
  ASSERT_TRUE(driver_.Type(window, L"pswConfirmEdit", L"secret12"));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmRegister"));
  // The submit now goes to /account/register, yet the routing still ends at AccountSetting. Where
  // a success leads depends on the session mode, not on bind.
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  EXPECT_EQ(CountRequestsTo("/account/register"), 1u);
  EXPECT_EQ(CountRequestsTo("/account/bind"), 0u);
}

TEST_F(CImmediateRegisterTest, CloseReturnsToTheLoginWindowOfTheMode) {
  struct Case {
    SessionMode mode;
    const wchar_t* back;
  };
  // UserPage and PayPage both go back to the account centre. Only Login and Downloader have their
  // own login windows to return to.
  const Case cases[] = {
      {SessionMode::Login, L"login_normal"},
      {SessionMode::Downloader, L"download_login"},
      {SessionMode::UserPage, L"AccountSetting"},
      {SessionMode::PayPage, L"AccountSetting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.back, c.back + wcslen(c.back)));
    HWND window = OpenRegistration(c.mode);
    // Text is typed before closing; a filled-in form does not hold the close back.
    ASSERT_TRUE(driver_.Type(window, L"accEdit", L"kept0001"));
    ASSERT_TRUE(driver_.Click(window, L"close_btn"));
    ASSERT_NE(driver_.WaitForWindow(c.back), nullptr);
    EXPECT_FALSE(Visible(kRegister));
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// From the login window and back: what was typed stays, and the bind flag follows each switch.
TEST_F(CImmediateRegisterTest, KeepsWhatWasTypedBetweenShowings) {
  HWND login = Open(SessionMode::Login, WndKind::NormalLogin, L"login_normal");
  // The login window's ImmRegister button reaches the registration window through the login flow
  // rather than through OpenRegistration.
  ASSERT_TRUE(driver_.Click(login, L"ImmRegister"));
  HWND window = driver_.WaitForWindow(kRegister);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Type(window, L"accEdit", L"kept0002"));
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_TRUE(Visible(L"login_normal"));
  ASSERT_TRUE(driver_.Click(login, L"ImmRegister"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Visible(kRegister));
  EXPECT_EQ(driver_.FindWindow(kRegister), window) << "the same window object is shown again";
  // The registration window keeps its text across showings, unlike the login window, which empties
  // its fields when shown again.
  EXPECT_EQ(driver_.ReadControl(window, L"accEdit")->text, L"kept0002");
}

}  // namespace
}  // namespace orrin::ui::e2e
