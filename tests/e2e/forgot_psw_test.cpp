// The password recovery window end to end against the account server: its set-up, the address
// rule, the code stage, the new password rules, the plain view, the resend countdown on the
// virtual clock, leaving by the mode and starting over.

#include <algorithm>
#include <cwchar>
#include <string>

#include "session/SessionApi.h"
#include "WindowFlowFixture.h"
#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

// kRecovery is the name Open, Visible and WaitForWindow use to find the recovery window; kLogin is
// the window shown after a reset or a return in login mode.
constexpr wchar_t kRecovery[] = L"forgot_password";
constexpr wchar_t kLogin[] = L"login_normal";
// kAddressRefusal is the tip shown at NextStep when the typed address is empty or, in a session
// that holds a bound address, differs from it by even one byte. No send request follows it.
constexpr wchar_t kAddressRefusal[] = L"邮箱地址不匹配或为空!";
// kNetworkError is the tip shown whenever a request gets no answer. It is shared by the code
// request, the code check and the resend.
constexpr wchar_t kNetworkError[] = L"网络错误，请稍后重试!";
// The forgot_text title is set to kCodeStageTitle once the send succeeds. ReachCodeStage and
// several tests use it to tell the code stage from the e-mail stage.
constexpr wchar_t kCodeStageTitle[] = L"输入验证码";
// kResend is the resting text of GetCodeRepet. While it counts, the seconds left are appended in
// full-width parentheses (see ExpectCountdownAt).
constexpr wchar_t kResend[] = L"重新获取";
// kCountingColor is the grey text colour while counting. It is also the hot text colour once
// stopped, when the normal text colour reads 0.
constexpr uint32_t kCountingColor = 0xFFAAAAAA;

// Builds on WindowFlowTest, which supplies driver_, flow_, Server() and the Open, Visible and
// Expect helpers. The helpers below create server state, read the recorded traffic and walk one
// window from stage to stage.
class CForgotPSWTest : public WindowFlowTest {
 protected:
  // Returns the window handle, or null when the window did not show, so every caller asserts on it
  // before driving it.
  HWND OpenRecovery(SessionMode mode) { return Open(mode, WndKind::ForgotPassword, kRecovery); }

  // Creates `account` and binds `email` to it on the server. The session is left logged in as that
  // user with the address bound, the way the account centre holds it.
  void CreateAccountWithMail(const std::string& account, const std::string& password, const std::string& email) {
    auto& api = session::SessionApi::Instance();
    auto& session = session::CSessionMgr::Instance();
    // Starts at 1 so that a call which returns true but leaves the errno untouched still fails the
    // zero checks that follow.
    int32_t errnoValue = 1;
    // The password goes out encrypted with the session's public key, the same way LoginErrno sends
    // it.
    ASSERT_TRUE(api.NormalRegister(errnoValue, account, net::EncryptPassword(session.Pubkey(), password)));
    ASSERT_EQ(errnoValue, 0);
    ASSERT_TRUE(api.SendMailCode(errnoValue, email, "bind"));
    ASSERT_EQ(errnoValue, 0);
    // The bind code is read back from the server outbox, so binding needs no window.
    ASSERT_TRUE(api.BindMail(errnoValue, email, LastCode(email, "bind")));
    ASSERT_EQ(errnoValue, 0);
    ASSERT_EQ(session.User().user_email, email);
    ASSERT_EQ(session.User().username, account);
    // Clearing the records here means later request counts start from the test's own actions only.
    Server().ClearRecords();
  }

  // The session as the login window hands it over: nobody logged in, the typed account name kept.
  static void HandOverFromLogin(const std::string& account) {
    auto& session = session::CSessionMgr::Instance();
    // ResetUserData drops the logged-in user. The edit that follows puts back only the name, so
    // user_email stays as the reset left it.
    session.ResetUserData();
    session.EditUser([&](net::UserInfo& user) { user.username = account; });
  }

  // The errno of a password login through the API.
  [[nodiscard]] static int32_t LoginErrno(const std::string& account, const std::string& password) {
    auto& session = session::CSessionMgr::Instance();
    // Same 1 start as above: an untouched value cannot pass for a successful login.
    int32_t errnoValue = 1;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function returning a
    // value. A failed call still returns an errno the caller compares.
    EXPECT_TRUE(session::SessionApi::Instance().NormalLogin(errnoValue, account,
                                                            net::EncryptPassword(session.Pubkey(), password)));
    return errnoValue;
  }

  // The latest code the server e-mailed to `email` for `purpose`; empty when none.
  [[nodiscard]] static std::string LastCode(const std::string& email, const std::string& purpose) {
    // Walking from the back returns the newest match. After a resend there are two "forget" codes,
    // and the second is returned.
    const auto outbox = Server().Outbox();
    for (auto message = outbox.rbegin(); message != outbox.rend(); ++message) {
      // Channel, address and purpose must all match, so a bind code to the same address is never
      // returned as a forget code.
      if (message->channel == "email" && message->address == email && message->purpose == purpose) {
        return message->code;
      }
    }
    return {};
  }

  // Counts every "forget" message to the address whatever its channel, unlike LastCode. The bind
  // codes from CreateAccountWithMail are never counted.
  [[nodiscard]] static size_t CodesSentTo(const std::string& email) {
    size_t count = 0;
    for (const auto& message : Server().Outbox()) {
      count += message.address == email && message.purpose == "forget" ? 1 : 0;
    }
    return count;
  }

  // A field of the last request on `path`; empty when there was none.
  [[nodiscard]] static std::string LastFormField(const std::string& path, const std::string& name) {
    // Only the newest request on the path is examined. If it lacks the field, the result is empty
    // even when an older request had it, because the return below ends the search.
    const auto requests = Server().Requests();
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
      if (request->path != path) {
        continue;
      }
      for (const auto& [field, value] : request->formFields) {
        if (field == name) {
          return value;
        }
      }
      return {};
    }
    return {};
  }

  [[nodiscard]] kit::ControlState Read(HWND window, const std::wstring& name) {
    // The result of ReadControl is unwrapped without a check, so callers pass only control names
    // the window has.
    return driver_.ReadControl(window, name).value();
  }

  // Replaces the text of a field the way a user would: erases it, then types `text`.
  void Retype(HWND window, const std::wstring& field, const std::wstring& text) {
    const std::wstring erase(Read(window, field).text.size(), L'\b');
    ASSERT_TRUE(driver_.Type(window, field, erase + text));
    ASSERT_EQ(Read(window, field).text, text);
  }

  // Drives the e-mail stage into the code stage. Pumping until idle lets the send request finish
  // before the title is read.
  void ReachCodeStage(HWND window, const std::string& email) {
    Retype(window, L"emailEdit", base::Utf8ToWide(email));
    ASSERT_TRUE(driver_.Click(window, L"NextStep"));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_EQ(Read(window, L"forgot_text").text, kCodeStageTitle);
  }

  void ReachNewPasswordStage(HWND window, const std::string& email) {
    ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
    // At the code stage the same emailEdit field takes the code. It is filled with the newest
    // "forget" code the server sent to that address.
    Retype(window, L"emailEdit", base::Utf8ToWide(LastCode(email, "forget")));
    ASSERT_TRUE(driver_.Click(window, L"NextStep"));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_TRUE(Read(window, L"reset_psw_group").visible);
  }

  // For secondsLeft 58 the expected text is kResend followed by "（58s）". The button must also be
  // disabled and grey.
  void ExpectCountdownAt(HWND window, int secondsLeft) {
    const auto button = Read(window, L"GetCodeRepet");
    EXPECT_EQ(button.text, std::wstring(kResend) + L"（" + std::to_wstring(secondsLeft) + L"s）");
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(button.textColor, kCountingColor);
  }

  // The stopped state is enabled, the bare kResend text, normal text colour 0, and the grey kept
  // only as the hot colour.
  void ExpectCountdownStopped(HWND window) {
    const auto button = Read(window, L"GetCodeRepet");
    EXPECT_EQ(button.text, kResend);
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.textColor, 0u);
    EXPECT_EQ(button.hotTextColor, kCountingColor);
  }

  // The starting state: an empty, visible e-mail field with its eMail label, no resend button and
  // no new-password group. It is also used after the window is shown again.
  void ExpectEmailStage(HWND window) {
    EXPECT_EQ(Read(window, L"forgot_text").text, L"忘记密码？");
    EXPECT_EQ(Read(window, L"reset_psw").text, L"通过已绑定邮箱可快速重置密码");
    EXPECT_TRUE(Read(window, L"reset_psw").visible);
    const auto field = Read(window, L"emailEdit");
    EXPECT_TRUE(field.visible);
    EXPECT_TRUE(field.text.empty());
    EXPECT_TRUE(Read(window, L"eMail").visible);
    EXPECT_TRUE(Read(window, L"NextStep").visible);
    EXPECT_FALSE(Read(window, L"GetCodeRepet").visible);
    EXPECT_FALSE(Read(window, L"reset_psw_group").visible);
  }

  [[nodiscard]] static HWND BackgroundWindow() { return kit::TestDriver().FindWindow(L"Brumvel"); }
};

TEST_F(CForgotPSWTest, OpensAtTheEmailStageWithItsFieldsSetUp) {
  HandOverFromLogin("fgOpen01");
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  // The masked and plain fields of both rows share one hint and the limit of 20. Only the second
  // row's pair sets the last column; the e-mail field has 0 in the limit column.
  const FieldSetUp fields[] = {
      {L"emailEdit", L"请输入绑定的邮箱", 0, false},
      {L"newPswEditLock", L"密码为6到20位，数字+字母组合", 20, false},
      {L"newPswEditUnLock", L"密码为6到20位，数字+字母组合", 20, false},
      {L"newPswEditLock1", L"密码为6到20位，数字+字母组合", 20, true},
      {L"newPswEditUnLock1", L"密码为6到20位，数字+字母组合", 20, true},
  };
  ExpectFieldsSetUp(window, fields);
  ExpectEmailStage(window);
  EXPECT_TRUE(Read(window, L"emailEdit").focused);
  // The window must have reported its opening under this name.
  ExpectReported("Open_CForgotPSW");
  EXPECT_TRUE(Server().Requests().empty());
}

// Without a bound address in the session (from the login window) any non-empty address goes to the
// server; with one (account centre) only that exact byte string does. A refusal sends nothing.
TEST_F(CForgotPSWTest, AddressMustEqualTheBoundOneOnlyWhenTheSessionHoldsOne) {
  const std::string account = "fgMatch01";
  const std::string bound = "fg.match@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail(account, "oldpass1", bound));
  // sent tells whether the send request reached the server. In "login, another address" the window
  // lets the address through and the server refuses it, so a tip shows and sent is still true.
  struct Case {
    const char* label;
    SessionMode mode;
    bool sessionHoldsAddress;
    const wchar_t* typed;
    const wchar_t* tip;  // null: accepted, the code stage follows
    bool sent;
  };
  const Case cases[] = {
      {"login, empty", SessionMode::Login, false, L"", kAddressRefusal, false},
      {"login, another address", SessionMode::Login, false, L"someone.else@example.com", L"账号不存在", true},
      {"login, bound address", SessionMode::Login, false, L"fg.match@example.com", nullptr, true},
      {"centre, empty", SessionMode::UserPage, true, L"", kAddressRefusal, false},
      {"centre, other letter case", SessionMode::UserPage, true, L"FG.Match@example.com", kAddressRefusal, false},
      {"centre, trailing blank", SessionMode::UserPage, true, L"fg.match@example.com ", kAddressRefusal, false},
      {"centre, exact", SessionMode::UserPage, true, L"fg.match@example.com", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the login handover and then sets user_email by sessionHoldsAddress, so
    // the mode and the stored address vary independently.
    HandOverFromLogin(account);
    session::CSessionMgr::Instance().EditUser(
        [&](net::UserInfo& user) { user.user_email = c.sessionHoldsAddress ? bound : ""; });
    // Cleared per case so CountRequestsTo sees only this case's send.
    Server().ClearRecords();
    HWND window = OpenRecovery(c.mode);
    ASSERT_NE(window, nullptr);
    // Typing without Retype is enough because each case opens a fresh window with an empty field.
    ASSERT_TRUE(driver_.Type(window, L"emailEdit", c.typed));
    ASSERT_TRUE(driver_.Click(window, L"NextStep"));
    if (c.tip != nullptr) {
      ExpectTipAt(window, L"NextStep", c.tip);
      EXPECT_EQ(Read(window, L"forgot_text").text, L"忘记密码？");
    } else {
      ExpectNoTip(window);
      EXPECT_EQ(Read(window, L"forgot_text").text, kCodeStageTitle);
      // After acceptance reset_psw shows its fixed prefix followed by the address exactly as
      // typed.
      EXPECT_EQ(Read(window, L"reset_psw").text, std::wstring(L"已发送至 ") + c.typed);
      EXPECT_TRUE(Read(window, L"emailEdit").text.empty()) << "the field now takes the code";
      EXPECT_TRUE(Read(window, L"emailEdit").hint.empty());
      EXPECT_FALSE(Read(window, L"eMail").visible);
      EXPECT_TRUE(Read(window, L"GetCodeRepet").visible);
    }
    EXPECT_EQ(CountRequestsTo("/account/sendMailCode"), c.sent ? 1u : 0u);
    if (c.sent) {
      // The address goes to the server as typed, converted to UTF-8, with type "forget".
      EXPECT_EQ(LastFormField("/account/sendMailCode", "email"), base::WideToUtf8(c.typed));
      EXPECT_EQ(LastFormField("/account/sendMailCode", "type"), "forget");
    }
    // Resetting flow_ ends this case's window. Pumping lets that finish before the next Open.
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// Refusals and failures of the code request and the code check show at NextStep and keep the
// stage; the right code then leads to the new password.
TEST_F(CForgotPSWTest, CodeRequestAndCheckFailuresShowAtNextStepAndKeepTheStage) {
  const std::string account = "fgCode01";
  const std::string email = "fg.code@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail(account, "oldpass1", email));
  HandOverFromLogin(account);
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);

  // With the port closed the first send gets no answer. The tip shows and the window stays at the
  // e-mail stage; UseServer then lets the same window go on.
  UseClosedPort();
  ASSERT_TRUE(driver_.Type(window, L"emailEdit", base::Utf8ToWide(email)));
  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ExpectTipAt(window, L"NextStep", kNetworkError);
  EXPECT_EQ(Read(window, L"forgot_text").text, L"忘记密码？");
  UseServer();
  ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));

  std::string wrongCode = LastCode(email, "forget");
  ASSERT_FALSE(wrongCode.empty());
  // Steps only the last digit by one, wrapping 9 to 0: "48213" becomes "48214" and "48219" becomes
  // "48210". The code is then wrong but keeps its length.
  wrongCode.back() = static_cast<char>('0' + (wrongCode.back() - '0' + 1) % 10);
  // wrongCode is a separate string, so rightCode is still the newest code as the server sent it.
  const std::wstring rightCode = base::Utf8ToWide(LastCode(email, "forget"));
  enum class Fault { None, ClosedPort, Errno };
  struct Case {
    const char* label;
    std::wstring code;
    Fault fault;
    int errnoValue;
    const wchar_t* tip;
    bool checked;
  };
  // An empty code is refused in the window and never checked. A wrong code is checked and refused
  // by the server. The expired case injects errno 3611 on the right code. With no answer, no check
  // is recorded.
  const Case cases[] = {
      {"empty", L"", Fault::None, 0, L"邮箱验证码不能为空!", false},
      {"wrong code", base::Utf8ToWide(wrongCode), Fault::None, 0, L"邮箱绑定-邮箱验证码错误", true},
      {"expired", rightCode, Fault::Errno, 3611, L"邮箱绑定-邮箱验证码已过期", true},
      {"no answer", rightCode, Fault::ClosedPort, 0, kNetworkError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Server().ClearRecords();
    Retype(window, L"emailEdit", c.code);
    // The port is closed only for the ClosedPort case, and an errno is injected only for the Errno
    // case.
    ExpectClickFails(window, L"NextStep", c.fault == Fault::ClosedPort, c.fault == Fault::Errno ? c.errnoValue : 0,
                     c.tip);
    EXPECT_EQ(Read(window, L"forgot_text").text, kCodeStageTitle);
    EXPECT_FALSE(Read(window, L"reset_psw_group").visible);
    // An unanswered check leaves no server record, so checked is false for it.
    EXPECT_EQ(CountRequestsTo("/account/verifyMailCode"), c.checked ? 1u : 0u);
    if (c.checked) {
      EXPECT_EQ(LastFormField("/account/verifyMailCode", "email"), email);
      EXPECT_EQ(LastFormField("/account/verifyMailCode", "code"), base::WideToUtf8(c.code));
    }
  }

  // After every failed or faked check the same right code still passes, so those checks did not
  // use it up.
  Retype(window, L"emailEdit", rightCode);
  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ExpectNoTip(window);
  // At the new-password stage the title shows the account name handed over by HandOverFromLogin,
  // after a fixed prefix.
  EXPECT_EQ(Read(window, L"forgot_text").text, L"账号 fgCode01");
  EXPECT_TRUE(Read(window, L"reset_psw_group").visible);
  EXPECT_FALSE(Read(window, L"reset_psw").visible);
  EXPECT_FALSE(Read(window, L"emailEdit").visible);
  EXPECT_FALSE(Read(window, L"NextStep").visible);
  EXPECT_FALSE(Read(window, L"GetCodeRepet").visible);
}

// The two entries must be equal and at least 8 characters (not bytes); letters alone will do.
// The reset goes out with the account name the login window handed over, and the server then
// takes the new password and refuses the old one.
TEST_F(CForgotPSWTest, NewPasswordMustBeRepeatedAndEightCharactersLong) {
  const std::string account = "fgRule01";
  const std::string email = "fg.rule@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail(account, "oldpass1", email));
  HandOverFromLogin(account);
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReachNewPasswordStage(window, email));
  struct Case {
    const wchar_t* password;
    const wchar_t* repeat;
    const wchar_t* tip;
  };
  // The first three cases differ only in the repeat. The last is seven CJK characters, which is 21
  // bytes in UTF-8 but still refused, so the length rule counts characters.
  const Case cases[] = {
      {L"abcdefgh", L"abcdefgi", L"两次输入的密码不一致"},
      {L"abcdefgh", L"abcdefghi", L"两次输入的密码不一致"},
      {L"abcdefgh", L"", L"两次输入的密码不一致"},
      {L"abcdefg", L"abcdefg", L"密码需8位以上"},
      {L"", L"", L"密码需8位以上"},
      {L"密码密码密码密", L"密码密码密码密", L"密码需8位以上"},
  };
  for (const Case& c : cases) {
    // The trace carries lengths, since the same password text recurs across cases.
    SCOPED_TRACE(testing::Message() << "password of " << wcslen(c.password) << ", repeat of " << wcslen(c.repeat));
    Retype(window, L"newPswEditLock", c.password);
    Retype(window, L"newPswEditLock1", c.repeat);
    ASSERT_TRUE(driver_.Click(window, L"ChangePsw_btn"));
    ExpectTipAt(window, L"ChangePsw_btn", c.tip);
    EXPECT_TRUE(Visible(kRecovery));
  }
  // No refused case may reach the server.
  EXPECT_EQ(CountRequestsTo("/account/setPassword"), 0u);

  Retype(window, L"newPswEditLock", L"abcdefgh");
  Retype(window, L"newPswEditLock1", L"abcdefgh");
  ASSERT_TRUE(driver_.Click(window, L"ChangePsw_btn"));
  // In login mode a successful reset switches to the login window and hides the recovery window.
  ASSERT_NE(driver_.WaitForWindow(kLogin), nullptr);
  EXPECT_FALSE(Visible(kRecovery));
  EXPECT_EQ(LastFormField("/account/setPassword", "account_name"), account);
  EXPECT_EQ(LastFormField("/account/setPassword", "email"), email);
  // The password field may hold anything but the plain text.
  EXPECT_EQ(LastFormField("/account/setPassword", "password").find("abcdefgh"), std::string::npos)
      << "the password went out in the clear";
  EXPECT_EQ(LoginErrno(account, "abcdefgh"), 0);
  // The old password no longer logs in; the server answers it with errno 4000 here.
  EXPECT_EQ(LoginErrno(account, "oldpass1"), 4000);
}

// After a reset the window goes where its mode returns to; the payment flow has nowhere to go and
// stays. From the account centre the bound address of the logged-in user is the one accepted.
// The new password is typed with the plain view on, so it is read from the plain fields.
TEST_F(CForgotPSWTest, ResetSwitchesByTheMode) {
  struct Case {
    SessionMode mode;
    const char* account;
    const wchar_t* next;  // the window shown afterwards
  };
  const Case cases[] = {
      {SessionMode::UserPage, "fgMode01", L"AccountSetting"},
      {SessionMode::Downloader, "fgMode02", L"download_login"},
      {SessionMode::PayPage, "fgMode03", kRecovery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    const std::string email = std::string(c.account) + "@example.com";
    ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail(c.account, "oldpass1", email));
    // In UserPage mode the session stays logged in with the address bound, as
    // CreateAccountWithMail left it, so the account centre path is what accepts the address. The
    // other modes get the login handover.
    if (c.mode != SessionMode::UserPage) {
      HandOverFromLogin(c.account);
    }
    HWND window = OpenRecovery(c.mode);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReachNewPasswordStage(window, email));
    // Both eye buttons are turned on first, so the plain fields are the visible ones and the
    // typing goes into them.
    ASSERT_TRUE(driver_.Click(window, L"ShowPsw"));
    ASSERT_TRUE(driver_.Click(window, L"ShowPsw1"));
    ASSERT_TRUE(driver_.Type(window, L"newPswEditUnLock", L"newpass88"));
    ASSERT_TRUE(driver_.Type(window, L"newPswEditUnLock1", L"newpass88"));
    ASSERT_TRUE(driver_.Click(window, L"ChangePsw_btn"));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_TRUE(Visible(c.next));
    // The recovery window stays visible only in the PayPage case, whose next window is the
    // recovery window itself.
    EXPECT_EQ(Visible(kRecovery), c.next == std::wstring(kRecovery));
    // In the UserPage case the account name comes from the logged-in user rather than a handover.
    EXPECT_EQ(LastFormField("/account/setPassword", "account_name"), c.account);
    EXPECT_EQ(LoginErrno(c.account, "newpass88"), 0);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

TEST_F(CForgotPSWTest, AccountNameThatDoesNotOwnTheAddressIsRefusedByTheServer) {
  const std::string email = "fg.owner@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail("fgOwner01", "oldpass1", email));
  // The code stages pass because the address is real, but the handed-over name belongs to no owner
  // of it.
  HandOverFromLogin("fgStranger");
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReachNewPasswordStage(window, email));
  EXPECT_EQ(Read(window, L"forgot_text").text, L"账号 fgStranger");
  ASSERT_TRUE(driver_.Type(window, L"newPswEditLock", L"takeover1"));
  ASSERT_TRUE(driver_.Type(window, L"newPswEditLock1", L"takeover1"));
  ASSERT_TRUE(driver_.Click(window, L"ChangePsw_btn"));
  ExpectTipAt(window, L"ChangePsw_btn", L"账号不存在");
  // The refusal keeps the window at the new-password stage.
  EXPECT_TRUE(Read(window, L"reset_psw_group").visible);
  EXPECT_EQ(LoginErrno("fgOwner01", "oldpass1"), 0) << "the owner's password is unchanged";
}

// Each eye button swaps its row between the masked and the plain field and carries the text over.
TEST_F(CForgotPSWTest, PlainViewCarriesTheTextBetweenTheFieldsOfItsRow) {
  const std::string email = "fg.view@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail("fgView01", "oldpass1", email));
  HandOverFromLogin("fgView01");
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReachNewPasswordStage(window, email));
  struct Case {
    const wchar_t* button;
    const wchar_t* masked;
    const wchar_t* plain;
    const wchar_t* otherMasked;  // the other row's masked field, untouched
  };
  const Case cases[] = {
      {L"ShowPsw", L"newPswEditLock", L"newPswEditUnLock", L"newPswEditLock1"},
      {L"ShowPsw1", L"newPswEditLock1", L"newPswEditUnLock1", L"newPswEditLock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.button));
    // The other row's masked text is recorded to show that a toggle touches only its own row.
    const std::wstring otherBefore = Read(window, c.otherMasked).text;
    ASSERT_TRUE(driver_.Type(window, c.masked, L"secret12"));
    // The masked field reports itself as a password field.
    EXPECT_TRUE(Read(window, c.masked).password);
    ASSERT_TRUE(driver_.Click(window, c.button));
    EXPECT_TRUE(Read(window, c.plain).visible);
    EXPECT_FALSE(Read(window, c.masked).visible);
    EXPECT_EQ(Read(window, c.plain).text, L"secret12");
    // Type appends to what the field holds, which is why "x" yields "secret12x" back in the masked
    // field.
    ASSERT_TRUE(driver_.Type(window, c.plain, L"x"));
    ASSERT_TRUE(driver_.Click(window, c.button));
    EXPECT_TRUE(Read(window, c.masked).visible);
    EXPECT_FALSE(Read(window, c.plain).visible);
    EXPECT_EQ(Read(window, c.masked).text, L"secret12x");
    EXPECT_EQ(Read(window, c.otherMasked).text, otherBefore);
  }
}

// GetCodeRepet counts down from 59 on the virtual clock, disabled, and works again the second
// after it showed 0; asking again sends a new code that works and starts the count again.
TEST_F(CForgotPSWTest, ResendCountdownRunsOnTheClockAndRestartsWithTheNextCode) {
  const std::string email = "fg.timer@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail("fgTimer01", "oldpass1", email));
  HandOverFromLogin("fgTimer01");
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
  EXPECT_TRUE(Read(window, L"GetCodeRepet").visible);
  // The count starts at 59 as soon as the code stage is reached.
  ExpectCountdownAt(window, 59);
  ASSERT_TRUE(driver_.AdvanceClock(1s));
  ExpectCountdownAt(window, 58);
  // After 1 + 58 = 59 seconds the button shows 0 and is still disabled; one more second (60 in
  // all) stops it.
  ASSERT_TRUE(driver_.AdvanceClock(58s));
  ExpectCountdownAt(window, 0);
  ASSERT_TRUE(driver_.AdvanceClock(1s));
  ExpectCountdownStopped(window);
  // Once stopped, the countdown does not start again by itself.
  ASSERT_TRUE(driver_.AdvanceClock(5s));
  ExpectCountdownStopped(window);

  // Counting "forget" codes before the click shows that exactly one new code goes out per resend.
  const size_t codesBefore = CodesSentTo(email);
  ASSERT_TRUE(driver_.Click(window, L"GetCodeRepet"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(CodesSentTo(email), codesBefore + 1);
  EXPECT_EQ(LastFormField("/account/sendMailCode", "email"), email);
  EXPECT_EQ(LastFormField("/account/sendMailCode", "type"), "forget");
  ExpectCountdownAt(window, 59);
  // Two seconds after the restart the button shows 57.
  ASSERT_TRUE(driver_.AdvanceClock(2s));
  ExpectCountdownAt(window, 57);

  // The newest code, the one from the resend, passes the check.
  Retype(window, L"emailEdit", base::Utf8ToWide(LastCode(email, "forget")));
  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Read(window, L"reset_psw_group").visible);
  // Reaching the new-password stage stops the countdown.
  ExpectCountdownStopped(window);
}

TEST_F(CForgotPSWTest, FailedResendShowsAtTheButtonAndDoesNotStartTheCountdown) {
  const std::string email = "fg.again@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail("fgAgain01", "oldpass1", email));
  HandOverFromLogin("fgAgain01");
  HWND window = OpenRecovery(SessionMode::Login);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
  // Sixty seconds leave the button enabled before any resend is tried.
  ASSERT_TRUE(driver_.AdvanceClock(60s));
  ExpectCountdownStopped(window);
  struct Case {
    const char* label;
    bool closedPort;
    int errnoValue;
    const wchar_t* tip;
  };
  const Case cases[] = {
      {"no answer", true, 0, kNetworkError},
      {"rate limit", false, 5000, L"频率限制"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t codesBefore = CodesSentTo(email);
    // Checked before a fault is injected, so that a failure here leaves no fault for the next test.
    ASSERT_TRUE(Read(window, L"GetCodeRepet").enabled) << "the countdown started after a failed resend";
    // The rate-limit case injects errno 5000 on an answered request, while the other case closes
    // the port.
    ExpectClickFails(window, L"GetCodeRepet", c.closedPort, c.errnoValue, c.tip);
    // A failed resend leaves the button enabled and not counting, sends no code and keeps the code
    // stage.
    ExpectCountdownStopped(window);
    EXPECT_EQ(CodesSentTo(email), codesBefore);
    EXPECT_EQ(Read(window, L"forgot_text").text, kCodeStageTitle);
  }
}

// Return and close stop the countdown and switch by the mode; shown again, the window starts over
// at the e-mail stage and its countdown runs again from 59.
TEST_F(CForgotPSWTest, LeavingStopsTheCountdownSwitchesByTheModeAndComesBackAtTheStart) {
  const std::string account = "fgLeave01";
  const std::string email = "fg.leave@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail(account, "oldpass1", email));
  struct Case {
    SessionMode mode;
    const wchar_t* button;
    bool fromNewPasswordStage;  // else from the code stage
    const wchar_t* next;
  };
  // PayPage leaving by close_btn goes to AccountSetting, unlike a reset in PayPage, which stays on
  // the recovery window.
  const Case cases[] = {
      {SessionMode::Login, L"return_btn", false, kLogin},
      {SessionMode::Downloader, L"close_btn", false, L"download_login"},
      {SessionMode::UserPage, L"return_btn", false, L"AccountSetting"},
      {SessionMode::PayPage, L"close_btn", true, L"AccountSetting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " " << base::WideToUtf8(c.button));
    HandOverFromLogin(account);
    // Only UserPage gets the bound address in the session. The others get none, so the address
    // rule passes any typed address.
    session::CSessionMgr::Instance().EditUser(
        [&](net::UserInfo& user) { user.user_email = c.mode == SessionMode::UserPage ? email : ""; });
    HWND window = OpenRecovery(c.mode);
    ASSERT_NE(window, nullptr);
    if (c.fromNewPasswordStage) {
      ASSERT_NO_FATAL_FAILURE(ReachNewPasswordStage(window, email));
    } else {
      ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
      ExpectCountdownAt(window, 59);
    }
    ASSERT_TRUE(driver_.Click(window, c.button));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_TRUE(Visible(c.next));
    EXPECT_FALSE(Visible(kRecovery));
    // The hidden window is still read through its handle; its countdown reads stopped and stays
    // stopped 3 seconds later.
    ExpectCountdownStopped(window);
    ASSERT_TRUE(driver_.AdvanceClock(3s));
    ExpectCountdownStopped(window);

    ASSERT_TRUE(
        kit::PostMessageW(BackgroundWindow(), ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::ForgotPassword), 0));
    ASSERT_NE(driver_.WaitForWindow(kRecovery), nullptr);
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ExpectEmailStage(window);
    // For UserPage the exact address must again be in the session before ReachCodeStage can pass
    // the address rule.
    session::CSessionMgr::Instance().EditUser(
        [&](net::UserInfo& user) { user.user_email = c.mode == SessionMode::UserPage ? email : ""; });
    ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
    // Shown again, the countdown restarts from 59 and ticks down to 58.
    ExpectCountdownAt(window, 59);
    ASSERT_TRUE(driver_.AdvanceClock(1s));
    ExpectCountdownAt(window, 58);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// A flow that ends while a countdown runs destroys the window without hiding it, so the shared
// armed flag stays set; the next recovery window's countdown must still run.
TEST_F(CForgotPSWTest, CountdownOfAWindowDestroyedMidwayDoesNotStallTheNextOne) {
  const std::string email = "fg.ended@example.com";
  ASSERT_NO_FATAL_FAILURE(CreateAccountWithMail("fgEnded01", "oldpass1", email));
  // Round 0 ends its flow with the countdown still running. Round 1 must then still see 59 tick
  // down to 58 in a new window.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    HandOverFromLogin("fgEnded01");
    HWND window = OpenRecovery(SessionMode::Login);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReachCodeStage(window, email));
    ExpectCountdownAt(window, 59);
    ASSERT_TRUE(driver_.AdvanceClock(1s));
    ExpectCountdownAt(window, 58);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

}  // namespace
}  // namespace orrin::ui::e2e
