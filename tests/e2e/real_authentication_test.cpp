// The real-name window through the test driver: its fields, the local checks in order, the
// server's answers and what the routing shows after a verification.

#include <gtest/gtest.h>

#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ComplianceWindowsFixture.h"
#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/ErrorCodeTable.h"
#include "ui/framework/CBKWnd.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"

namespace orrin::ui::test {
namespace {

using accountserver::Fault;

// Plausible identity numbers (check character by ISO 7064 MOD 11-2) of people born in 1990.
constexpr const wchar_t* kAdultNumber = L"110105199003071239";
// The trailing X checks that the confirm step sends the check character as typed: the adult test
// expects this exact text in the "idcard" form field.
constexpr const wchar_t* kAdultNumberEndingInX = L"11010519900307128X";

// Bodies injected as the /account/info reply: a verified minor who may not play. Age 11 makes the
// play dialog show "can_not_play" and age 12 makes it show "not_play_time", so the dialog's choice
// turns between these two ages.
constexpr const char* kMinorInfo11 =
    R"({"errno":0,"data":{"user_id":"v1","realname_info":{"is_verified":true,"age":11,"anti_addiction":{"can_play":false}}}})";
constexpr const char* kMinorInfo12 =
    R"({"errno":0,"data":{"user_id":"v1","realname_info":{"is_verified":true,"age":12,"anti_addiction":{"can_play":false}}}})";

// Drives the real-name window through the test driver against the fixture's account server. The
// server address can be swapped per case, and the tests read what the server recorded and which
// listener calls were made.
class RealAuthenticationTest : public ComplianceWindowsTest {
 protected:
  // Port 1 on loopback has no listener, so each request fails in transport and the window shows
  // the network error text. An ASSERT inside this void helper ends only the helper, not the
  // calling test.
  static void UseUnreachableServer() {
    ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", "https://127.0.0.1:1", ""));
  }
  // Points the API back at the fixture server; each case that swapped the address calls this
  // afterwards so the next case starts from a reachable server.
  static void UseServer() {
    ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", Server().BaseUrl(), ""));
  }

  // Tests treat a null handle as the window not having appeared.
  HWND Open() { return StartFlow(WndKind::Authentication, L"RealAuthentication"); }

  // Typing adds to whatever the fields hold, so a test that reuses one window clears both fields
  // before each call.
  void Fill(HWND window, std::wstring_view name, std::wstring_view number) {
    ASSERT_TRUE(driver_.Type(window, L"NameEdit", name));
    ASSERT_TRUE(driver_.Type(window, L"IDCardEdit", number));
  }
};

TEST_F(RealAuthenticationTest, FieldsAreSetUpAndTheOpeningIsReported) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  const auto name = driver_.ReadControl(window, L"NameEdit");
  const auto number = driver_.ReadControl(window, L"IDCardEdit");
  ASSERT_TRUE(name && number);
  // The name field takes up to 200 characters and does not take Tab; the identity field takes 30
  // and does take Tab.
  EXPECT_EQ(name->limit, 200);
  EXPECT_FALSE(name->wantTab);
  EXPECT_EQ(number->limit, 30);
  EXPECT_TRUE(number->wantTab);
  EXPECT_EQ(reports_.Count("Open_CRealAuthentication"), 1);
  const auto info = driver_.ReadWindow(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, L"Authentication");
}

TEST_F(RealAuthenticationTest, TheIdentityFieldTakesThirtyCharactersAtMost) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  // Typing 35 characters leaves 30: the field cuts off the excess instead of refusing the whole
  // input.
  ASSERT_TRUE(driver_.Type(window, L"IDCardEdit", std::wstring(35, L'7')));
  EXPECT_EQ(driver_.ReadControl(window, L"IDCardEdit")->text, std::wstring(30, L'7'));
}

TEST_F(RealAuthenticationTest, LocalRefusalsInOrderSendNothing) {
  struct Case {
    const wchar_t* name;
    const wchar_t* number;
    const wchar_t* tip;
  };
  // The order of checks shows in the cases: an empty name is reported even when the number is also
  // bad, an empty number comes before its format, and any character that is not an ASCII digit
  // (hyphen, space, full-width digit, CJK character) is a format error.
  const Case cases[] = {
      {L"", L"", L"姓名不能为空"},
      {L"", L"abc", L"姓名不能为空"},
      {L"张三", L"", L"身份证号不能为空"},
      {L"张三", L"110105-19900307123", L"身份证号格式输入错误"},
      {L"张三", L"110105 19900307123", L"身份证号格式输入错误"},
      {L"张三", L"１１０１０５", L"身份证号格式输入错误"},  // full-width digits are not ASCII
      {L"张三", L"11010519900307123号", L"身份证号格式输入错误"},
  };
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(std::wstring(c.name) + L" / " + c.number));
    // Clear both fields by typing over a fresh window state: select-all is not a driver action, so
    // each case types into emptied fields through the window thread.
    ASSERT_TRUE(driver_.RunOnWindowThread(window, [window] {
      auto* manager = kit::GetWindowPaintManager(window);
      manager->FindControl(L"NameEdit")->SetText(L"");
      manager->FindControl(L"IDCardEdit")->SetText(L"");
    }));
    Fill(window, c.name, c.number);
    EXPECT_EQ(TipAfterClick(window, L"Confirm_btn"), c.tip);
  }
  // No case reaches the server: every refusal here is local.
  EXPECT_TRUE(RequestsTo("/account/realname").empty());
}

TEST_F(RealAuthenticationTest, ServerRefusalsAndTransportFailuresShowAtTheButton) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::wstring tip;
  };
  const Case cases[] = {
      {"an unreachable server", [] { UseUnreachableServer(); }, std::wstring(net::kNetworkErrorText)},
      // An error page completes the exchange without an errno: the preset 1 is shown.
      {"an error page", [] { Server().InjectFault(Fault::ServerError500); }, net::ErrorCodeText(1)},
      {"an errno of the table", [] { Server().InjectErrno(1000); }, net::ErrorCodeText(1000)},
      {"an errno the table does not hold", [] { Server().InjectErrno(987654); }, net::ErrorCodeText(987654)},
  };
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  Fill(window, L"张三", kAdultNumber);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes the server or the address before clicking; the UseServer call at the end
    // of the loop restores the reachable server.
    c.arrange();
    EXPECT_EQ(TipAfterClick(window, L"Confirm_btn"), c.tip);
    EXPECT_TRUE(IsShown(window)) << "a refusal leaves the window";
    UseServer();
  }
  // No refusal, server-side or in transport, reaches the host's listener.
  EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(RealAuthenticationTest, TheServersOwnRefusalOfAnImplausibleNumberIsShown) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  // This number passes the local checks, which test only length and characters. It is sent once
  // and refused by the server, and the test expects a non-empty tip that is not the network text.
  Fill(window, L"张三", L"110105199003071230");  // wrong check character
  const std::wstring tip = TipAfterClick(window, L"Confirm_btn");
  ASSERT_EQ(RequestsTo("/account/realname").size(), 1u);
  EXPECT_FALSE(tip.empty());
  EXPECT_NE(tip, net::kNetworkErrorText);
  EXPECT_FALSE(session_.User().is_verified);
}

TEST_F(RealAuthenticationTest, ExpiredTokenShowsItsTextAndTellsTheHost) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  Fill(window, L"张三", kAdultNumber);
  // For errno 3100, the test expects the window both to show the table text and to call
  // OnTokenInvalid on the host.
  Server().InjectErrno(3100);
  EXPECT_EQ(TipAfterClick(window, L"Confirm_btn"), net::ErrorCodeText(3100));
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnTokenInvalid()"});
}

TEST_F(RealAuthenticationTest, AnAdultIsVerifiedAndTheLoginFinishes) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  Fill(window, L"张三", kAdultNumberEndingInX);
  ASSERT_TRUE(driver_.Click(window, L"Confirm_btn"));
  ASSERT_TRUE(FlowEnds()) << "an adult who may play ends the flow";
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnLoginResult(true)"});
  const auto sent = RequestsTo("/account/realname");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FormField(sent[0], "truename"), "张三");
  EXPECT_EQ(FormField(sent[0], "idcard"), "11010519900307128X");
  // Exactly one info request: after verifying, the routing fetches the user once before it decides
  // that the login is finished.
  EXPECT_EQ(RequestsTo("/account/info").size(), 1u) << "the routing refreshes the user first";
  EXPECT_TRUE(session_.User().is_verified);
  EXPECT_TRUE(session_.loggedIn);
}

// A name made only of spaces passes the empty check and is sent untrimmed.
TEST_F(RealAuthenticationTest, ANameOfSpacesOnlyIsSent) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  Fill(window, L"   ", kAdultNumber);
  ASSERT_TRUE(driver_.Click(window, L"Confirm_btn"));
  ASSERT_TRUE(FlowEnds());
  const auto sent = RequestsTo("/account/realname");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FormField(sent[0], "truename"), "   ");
}

TEST_F(RealAuthenticationTest, AVerifiedMinorOutsidePlayTimeIsShownThePlayDialog) {
  struct Case {
    const char* info;
    const wchar_t* shown;
    const wchar_t* hidden;
  };
  const Case cases[] = {
      {kMinorInfo11, L"can_not_play", L"not_play_time"},
      {kMinorInfo12, L"not_play_time", L"can_not_play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.shown));
    const HWND window = Open();
    ASSERT_NE(window, nullptr);
    Fill(window, L"张三", kAdultNumber);
    // Only the info reply is overridden; the verification request still gets the fixture server's
    // normal answer, so the routing sees a verified minor.
    Server().InjectBodyFor("/account/info", c.info);
    ASSERT_TRUE(driver_.Click(window, L"Confirm_btn"));
    const HWND dialog = driver_.WaitForWindow(L"login_AntiAddiction");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(driver_.ReadControl(dialog, c.shown)->visible);
    EXPECT_FALSE(driver_.ReadControl(dialog, c.hidden)->visible);
    EXPECT_FALSE(driver_.ReadControl(dialog, L"pay_tips")->visible);
    EXPECT_FALSE(IsShown(window));
    EXPECT_TRUE(listener_.Calls().empty()) << "the login has not finished";
    // Closing the background window ends the flow, so the next case starts with nothing open.
    kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }
}

TEST_F(RealAuthenticationTest, CloseAndReturnGoBackToTheLoginWindowOfTheMode) {
  struct Case {
    SessionMode mode;
    const wchar_t* button;
    const wchar_t* login;
  };
  const Case cases[] = {
      {SessionMode::Login, L"close_btn", L"login_normal"},
      {SessionMode::Login, L"return_btn", L"login_normal"},
      {SessionMode::Downloader, L"close_btn", L"download_login"},
      {SessionMode::Downloader, L"return_btn", L"download_login"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(std::wstring(c.button) + L" to " + c.login));
    // The session mode decides which login window the close and return buttons go back to.
    session_.mode = c.mode;
    const HWND window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(driver_.Click(window, c.button));
    const HWND login = driver_.WaitForWindow(c.login);
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(IsShown(window));
    kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }
  EXPECT_TRUE(RequestsTo("/account/realname").empty());
}

TEST_F(RealAuthenticationTest, TheRoutingOfALoginWithoutWindowsOpensWhatTheUserNeeds) {
  constexpr const char* kUnverified =
      R"({"errno":0,"data":{"user_id":"v1","realname_info":{"is_verified":false,"age":0,"anti_addiction":{"can_play":false}}}})";
  constexpr const char* kAllowed =
      R"({"errno":0,"data":{"user_id":"v1","realname_info":{"is_verified":true,"age":30,"anti_addiction":{"can_play":true}}}})";
  struct Case {
    const char* name;
    const char* info;
    const wchar_t* window;  // null: the login finishes without a window
    const wchar_t* shownText;
  };
  const Case cases[] = {
      {"unverified", kUnverified, L"RealAuthentication", nullptr},
      {"a verified minor of 11 outside play time", kMinorInfo11, L"login_AntiAddiction", L"can_not_play"},
      {"a verified minor of 12 outside play time", kMinorInfo12, L"login_AntiAddiction", L"not_play_time"},
      {"a verified adult", kAllowed, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.Clear();
    Server().InjectBodyFor("/account/info", c.info);
    // The routing runs alone on a fresh flow thread with no window open first, so each case sees
    // only what the injected info reply leads to.
    flow_ = std::make_unique<FlowThread>([] { ui::RouteAfterLogin(true, nullptr, 1, nullptr, false); });
    if (c.window == nullptr) {
      ASSERT_TRUE(FlowEnds());
      EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnLoginResult(true)"});
      // A verified adult who may play finishes the login with no window left open.
      EXPECT_TRUE(kit::EnumerateWindows().empty());
      continue;
    }
    const HWND window = driver_.WaitForWindow(c.window);
    ASSERT_NE(window, nullptr);
    if (c.shownText != nullptr) {
      EXPECT_TRUE(driver_.ReadControl(window, c.shownText)->visible);
    }
    EXPECT_TRUE(listener_.Calls().empty());
    kit::PostMessageW(Background(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(FlowEnds());
  }
  // Stops the session's heartbeat before the fixture is torn down.
  session_.StopHeartbeat();
}

}  // namespace
}  // namespace orrin::ui::test
