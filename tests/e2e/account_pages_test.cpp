// The user page and the pay page as a game opens them through the exports, synchronously and
// asynchronously: the library initialised against the account server with the real skin, a player
// logged in through the login page, the windows driven through the kit's test driver.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "OrrinGameSDK.h"
#include "base/Text.h"
#include "session/CSessionMgr.h"
#include "support/FixedField.h"
#include "support/FlowThread.h"
#include "support/InitialisedSdkFixture.h"
#include "platform/ProgramFolders.h"
#include "kit/testing/TestDriver.h"
#include "QrReader.h"

namespace orrin::sdk {
namespace {

using namespace std::chrono_literals;
using test::PutField;

class AccountPagesTest : public test::InitialisedSdkTest {
 protected:
  // A generous watchdog: every login here runs the whole SDK, which sanitizer builds on a busy
  // machine make slow.
  AccountPagesTest() : InitialisedSdkTest(60s) {}

  // Each test starts with a visitor logged in, the listener's and the server's records cleared.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InitialisedSdkTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(LogInAsVisitor());
    listener_.Clear();
    Server().ClearRecords();
  }

  void TearDown() override {
    EndFlows();
    OpenLogoutPage();
    InitialisedSdkTest::TearDown();
  }

  // A visitor who passes the real-name check as an adult, through the login page.
  void LogInAsVisitor() {
    ASSERT_EQ(OpenLoginPage(nullptr, true), 0);
    HWND login = driver_.WaitForWindow(L"login_normal");
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
    ASSERT_TRUE(driver_.Click(login, L"Register"));
    HWND check = driver_.WaitForWindow(L"RealAuthentication");
    ASSERT_NE(check, nullptr) << ShownTips();
    ASSERT_TRUE(driver_.Type(check, L"NameEdit", L"张三"));
    ASSERT_TRUE(driver_.Type(check, L"IDCardEdit", L"110105199003071239"));
    ASSERT_TRUE(driver_.Click(check, L"Confirm_btn"));
    ASSERT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));
    ASSERT_TRUE(FlowEnded());
  }

  // The texts of the error tips up now, to tell why a step did not go through.
  [[nodiscard]] std::string ShownTips() {
    std::string texts;
    for (HWND tip : driver_.FindWindows(L"Wisp_Search_tooltip_class")) {
      if (const auto label = driver_.ReadControl(tip, L"label_tip")) {
        texts += " tip: " + base::WideToUtf8(label->text);
      }
    }
    return texts;
  }

  [[nodiscard]] std::string LastMailCode(const std::string& email) const {
    std::string code;
    for (const auto& message : Server().Outbox()) {
      if (message.address == email) code = message.code;
    }
    return code;
  }

  [[nodiscard]] SdkPayOrder Order(const std::string& cpOrderId) const {
    SdkPayOrder order{};
    PutField(order.cp_orderid, cpOrderId);
    PutField(order.role_id, "role-1");
    PutField(order.role_name, "hero");
    PutField(order.product_id, "gems_300");
    return order;
  }
};

// Asynchronously: the call returns at once; the player binds an e-mail address in the account
// centre, which shows it on the way back, and closing tells the host.
TEST_F(AccountPagesTest, TheUserPageBindsAnEmailAndTellsTheHostWhenClosed) {
  ASSERT_EQ(OpenUserPage(nullptr, true), 0);
  HWND centre = driver_.WaitForWindow(L"AccountSetting");
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(driver_.ReadControl(centre, L"acc_text")->text, L"账号 --");
  ASSERT_TRUE(driver_.Click(centre, L"bind_email_btn"));
  HWND bind = driver_.WaitForWindow(L"Bind_email");
  ASSERT_NE(bind, nullptr);
  ASSERT_TRUE(driver_.Type(bind, L"emailEdit", L"page.user@example.com"));
  ASSERT_TRUE(driver_.Click(bind, L"NextStep"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const std::string code = LastMailCode("page.user@example.com");
  ASSERT_FALSE(code.empty()) << ShownTips();
  ASSERT_TRUE(driver_.Type(bind, L"verifyCodeEdit", base::Utf8ToWide(code)));
  ASSERT_TRUE(driver_.Click(bind, L"NextStep1"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_TRUE(driver_.Click(bind, L"Comfirm_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  EXPECT_EQ(driver_.ReadControl(centre, L"email_text")->text, L"邮  箱  page.user@example.com");
  ASSERT_TRUE(driver_.Click(centre, L"close_btn"));
  ASSERT_TRUE(listener_.WaitForCall("OnUserPageClosed()"));
  ASSERT_TRUE(FlowEnded());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnUserPageClosed()"});
}

// Synchronously: the call returns once the page is closed.
TEST_F(AccountPagesTest, TheSynchronousUserPageReturnsWhenClosed) {
  std::atomic<int> returned{-1};
  test::FlowThread host([&] { returned = OpenUserPage(nullptr, false); });
  HWND centre = driver_.WaitForWindow(L"AccountSetting");
  ASSERT_NE(centre, nullptr);
  EXPECT_FALSE(host.Ended());
  ASSERT_TRUE(driver_.Click(centre, L"close_btn"));
  ASSERT_TRUE(host.Join());
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnUserPageClosed()"});
}

// Asynchronously, with the host's record changed right after the call: the page works on its copy,
// shows a QR code of the server's WeChat address, and the host hears that a code was shown.
TEST_F(AccountPagesTest, ThePayPageShowsTheQrCodeOfTheOrderItWasGiven) {
  SdkPayOrder order = Order("page-pay-1");
  ASSERT_EQ(OpenPayPage(nullptr, &order, true), 0);
  order = Order("changed-afterwards");
  HWND pay = driver_.WaitForWindow(L"PayDlg");
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ(driver_.ReadControl(pay, L"product_type_value")->text, L"300颗宝石");
  EXPECT_EQ(driver_.ReadControl(pay, L"pay_price_value")->text, L"30.00");
  ASSERT_TRUE(driver_.Click(pay, L"wechatpay_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const auto qr = driver_.ReadControl(pay, L"QRCode");
  ASSERT_TRUE(qr.has_value());
  EXPECT_EQ(base::WideToUtf8(qr->bkImageFile), platform::HostFolder() + "qrcode_rounded.png");
  const auto picture = qrreader::ReadPng(base::WideToUtf8(qr->bkImageFile));
  ASSERT_TRUE(picture.has_value());
  const auto texts = qrreader::DecodeQr(*picture);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind(Server().BaseUrl() + "/pay/qr?order=", 0), 0u) << texts[0];
  ASSERT_TRUE(driver_.Click(pay, L"close_btn"));
  ASSERT_TRUE(listener_.WaitForCall("OnPayResult(1, page-pay-1, gems_300)"));
  ASSERT_TRUE(FlowEnded());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnPayResult(1, page-pay-1, gems_300)"});
}

TEST_F(AccountPagesTest, TheSynchronousPayPageReturnsWhenClosedBeforeAChoice) {
  const SdkPayOrder order = Order("page-pay-2");
  std::atomic<int> returned{-1};
  test::FlowThread host([&] { returned = OpenPayPage(nullptr, &order, false); });
  HWND pay = driver_.WaitForWindow(L"PayDlg");
  ASSERT_NE(pay, nullptr);
  ASSERT_TRUE(driver_.Click(pay, L"close_btn"));
  ASSERT_TRUE(host.Join());
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnPayResult(0, page-pay-2, gems_300)"});
}

}  // namespace
}  // namespace orrin::sdk
