// The e-mail binding window end to end against the account server: its set-up, the refusals of
// each stage in their order, the resend countdown on the virtual clock, going back, and the
// binding that the account centre shows on the way back.

#include <string>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "net/ErrorCodeTable.h"
#include "session/CSessionMgr.h"

namespace orrin::ui::e2e {
namespace {

constexpr wchar_t kBind[] = L"Bind_email";
constexpr wchar_t kCentre[] = L"AccountSetting";
constexpr wchar_t kNetworkError[] = L"网络错误，请稍后重试!";
constexpr uint32_t kCountingColor = 0xFFAAAAAA;

class CBindEmailTest : public AccountWindowsTest {
 protected:
  // The account centre, then the binding window through its button.
  HWND OpenBinding(HWND& centre) {
    centre = OpenCentre();
    EXPECT_NE(centre, nullptr);
    EXPECT_TRUE(driver_.Click(centre, L"bind_email_btn"));
    return WaitShown(kBind);
  }

  void ExpectStage(HWND window, int stage) {
    EXPECT_EQ(Read(window, L"InputEmail").visible, stage == 0);
    EXPECT_EQ(Read(window, L"InputEmailCode").visible, stage == 1);
    EXPECT_EQ(Read(window, L"BindSucceed").visible, stage == 3);
    EXPECT_EQ(Read(window, L"close_btn").visible, stage != 3);
  }

  void ExpectCountdownAt(HWND window, int secondsLeft) {
    const auto button = Read(window, L"GetCodeRepet");
    EXPECT_EQ(button.text, L"重新获取（" + std::to_wstring(secondsLeft) + L"s）");
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(button.textColor, kCountingColor);
  }

  void ExpectCountdownStopped(HWND window) {
    const auto button = Read(window, L"GetCodeRepet");
    EXPECT_EQ(button.text, L"重新获取");
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.textColor, 0u);
    EXPECT_EQ(button.hotTextColor, kCountingColor);
  }

  void RequestCode(HWND window, const std::string& email) {
    Retype(window, L"emailEdit", base::Utf8ToWide(email));
    ASSERT_TRUE(driver_.Click(window, L"NextStep"));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_TRUE(Read(window, L"InputEmailCode").visible);
  }
};

TEST_F(CBindEmailTest, OpensAtTheEmailStageWithItsFieldsSetUp) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindOpen01", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  const FieldSetUp fields[] = {
      {L"emailEdit", L"请输入邮箱账号", 100, false},
      {L"verifyCodeEdit", L"", 16, true},
  };
  ExpectFieldsSetUp(window, fields);
  ExpectStage(window, 0);
  EXPECT_EQ(Read(window, L"Acc_text").text, L"账号 bindOpen01");
  EXPECT_TRUE(Read(window, L"emailEdit").focused);
  ExpectReported("Open_CBindEmail");
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(CBindEmailTest, AVisitorHasNoAccountNameToShow) {
  ASSERT_NO_FATAL_FAILURE(LogInVisitor());
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Read(window, L"Acc_text").text, L"账号 --");
}

// Every refusal in its place, then the binding: the session holds the address, the window shows the
// success, and the account centre shows the address and no longer offers the binding.
TEST_F(CBindEmailTest, RefusalsInOrderThenTheBindingShowsInTheCentre) {
  const std::string email = "bind.me@example.com";
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindFlow01", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Read(centre, L"email_text").text, L"邮  箱     --");

  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ExpectTipAt(window, L"emailEdit", L"邮箱不能为空");
  EXPECT_TRUE(Server().Requests().empty());
  Retype(window, L"emailEdit", base::Utf8ToWide(email));
  UseClosedPort();
  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ExpectTipAt(window, L"emailEdit", kNetworkError);
  UseServer();
  Server().InjectErrno(3640);
  ASSERT_TRUE(driver_.Click(window, L"NextStep"));
  ExpectTipAt(window, L"emailEdit", net::ErrorCodeText(3640));
  ExpectStage(window, 0);

  ASSERT_NO_FATAL_FAILURE(RequestCode(window, email));
  ExpectStage(window, 1);
  EXPECT_EQ(Read(window, L"send_email_text").text, L"已发送至 bind.me@example.com");
  ExpectCountdownAt(window, 59);

  ASSERT_TRUE(driver_.Click(window, L"NextStep1"));
  ExpectTipAt(window, L"verifyCodeEdit", L"验证码不能为空");
  Retype(window, L"verifyCodeEdit", L"000000");
  ASSERT_TRUE(driver_.Click(window, L"NextStep1"));
  ExpectTipAt(window, L"verifyCodeEdit", net::ErrorCodeText(3610));
  ExpectStage(window, 1);
  EXPECT_TRUE(session::CSessionMgr::Instance().User().user_email.empty());

  Retype(window, L"verifyCodeEdit", base::Utf8ToWide(LastCode(email, "bind")));
  ASSERT_TRUE(driver_.Click(window, L"NextStep1"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectStage(window, 3);
  EXPECT_EQ(session::CSessionMgr::Instance().User().user_email, email);

  ASSERT_TRUE(driver_.Click(window, L"Comfirm_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_EQ(Read(centre, L"email_text").text, L"邮  箱  bind.me@example.com");
  EXPECT_FALSE(Read(centre, L"email_bind_group").visible);
  // The window keeps its success when shown again.
  SwitchFlowTo(WndKind::EmailBind);
  ExpectStage(window, 3);
}

// The resend button counts down on the window's one-second timer and is free again after a minute;
// a resend restarts the wait before calling, so even a failed one blocks the button.
TEST_F(CBindEmailTest, TheResendWaitCountsDownAndRestarts) {
  const std::string email = "bind.wait@example.com";
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindWait01", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(RequestCode(window, email));
  ExpectCountdownAt(window, 59);
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  ExpectCountdownAt(window, 58);
  ASSERT_TRUE(driver_.AdvanceClock(58'000ms));
  ExpectCountdownAt(window, 0);
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  ExpectCountdownStopped(window);

  UseClosedPort();
  ASSERT_TRUE(driver_.Click(window, L"GetCodeRepet"));
  ExpectTipAt(window, L"verifyCodeEdit", kNetworkError);
  UseServer();
  ExpectCountdownAt(window, 58);  // 59 at the click, one second went by showing the tip
  Server().ClearRecords();
  ASSERT_TRUE(driver_.AdvanceClock(60'000ms));
  ExpectCountdownStopped(window);
  ASSERT_TRUE(driver_.Click(window, L"GetCodeRepet"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_EQ(CountRequestsTo("/account/sendMailCode"), 1u);
  const auto requests = RequestsTo("/account/sendMailCode");
  for (const auto& [field, value] : requests[0].formFields) {
    if (field == "email") {
      EXPECT_EQ(value, email);
    } else if (field == "type") {
      EXPECT_EQ(value, "bind");
    }
  }
}

// A resend the server refuses is a tip at the code field with the server's reason; the wait has
// started all the same.
TEST_F(CBindEmailTest, ARefusedResendIsATipAndTheWaitRunsOn) {
  struct Case {
    const char* label;
    int errnoValue;
    std::wstring tip;
  };
  const Case cases[] = {
      {"an errno of the table", 3600, L"邮箱绑定-邮箱格式错误"},
      {"an errno the table lacks", 9876, L"未知错误（错误码 9876）"},
  };
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindAgain1", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(RequestCode(window, "bind.again@example.com"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(driver_.AdvanceClock(60'000ms));
    ExpectCountdownStopped(window);
    Server().InjectErrno(c.errnoValue);
    ASSERT_TRUE(driver_.Click(window, L"GetCodeRepet"));
    ExpectTipAt(window, L"verifyCodeEdit", c.tip);
    ExpectStage(window, 1);
    ExpectCountdownAt(window, 58);  // 59 at the click, one second went by showing the tip
  }
}

// Closing during the wait goes back to the centre and stops the wait: shown again, the window offers
// the resend at once instead of a count that ran on while it was hidden.
TEST_F(CBindEmailTest, CloseDuringTheWaitStopsItAndGoesBackToTheCentre) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindClose1", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(RequestCode(window, "bind.close@example.com"));
  ExpectCountdownAt(window, 59);
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_FALSE(Visible(kBind));
  ASSERT_TRUE(driver_.AdvanceClock(5000ms));
  ExpectCountdownStopped(window);
  SwitchFlowTo(WndKind::EmailBind);
  ASSERT_NE(WaitShown(kBind), nullptr);
  ExpectCountdownStopped(window);
  EXPECT_TRUE(session::CSessionMgr::Instance().User().user_email.empty()) << "nothing was bound";
}

// Return in the code stage goes back to the e-mail stage and stops the wait; in the e-mail stage it
// leaves for the account centre.
TEST_F(CBindEmailTest, ReturnGoesBackAStageThenLeaves) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("bindBack01", "secret123"));
  HWND centre = nullptr;
  HWND window = OpenBinding(centre);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(RequestCode(window, "bind.back@example.com"));
  ASSERT_TRUE(driver_.Click(window, L"return_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectStage(window, 0);
  ExpectCountdownStopped(window);
  EXPECT_TRUE(Visible(kBind));
  ASSERT_TRUE(driver_.Click(window, L"return_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_FALSE(Visible(kBind));
}

}  // namespace
}  // namespace orrin::ui::e2e
