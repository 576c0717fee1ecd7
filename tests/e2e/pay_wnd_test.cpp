// The payment window end to end against the account server: the signed order's page, each method's
// QR picture read back with a QR reader, the result the host hears, both timeouts on the virtual
// clock, the sign and order failures, the payment limit, and a program folder that cannot be
// written.

#include <filesystem>
#include <string>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "kit/MessageApi.h"
#include "net/ErrorCodeTable.h"
#include "platform/ProgramFolders.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "QrReader.h"

namespace orrin::ui::e2e {
namespace {

constexpr wchar_t kPay[] = L"PayDlg";
constexpr wchar_t kNetworkError[] = L"网络错误，请稍后重试!";

class CPayWndTest : public AccountWindowsTest {
 protected:
  void SetUp() override {
    AccountWindowsTest::SetUp();
    // Order numbers belong to the account that signed them first: one of its own for each test.
    orderId_ = std::string("cp-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    base::CopyToFixedField(order_.cp_orderid, 128, base::Utf8ToUtf16(orderId_), 127);
    base::CopyToFixedField(order_.role_id, 64, u"role-7", 63);
    base::CopyToFixedField(order_.role_name, 256, u"勇者", 255);
    base::CopyToFixedField(order_.product_id, 64, u"gems_60", 63);
  }

  // A verified adult who may pay.
  void LogInPayer(const std::string& account) {
    ASSERT_NO_FATAL_FAILURE(LogInAccount(account, "secret123"));
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().RealAuthentication(errnoValue, "张三", "110105199003071239"));
    ASSERT_EQ(errnoValue, 0);
    Server().ClearRecords();
  }

  [[nodiscard]] HWND OpenPay() {
    return Open(session::SessionMode::PayPage, WndKind::PayWindow, kPay, reinterpret_cast<kit::LPARAM>(&order_));
  }

  [[nodiscard]] std::string ProgramPicture() const { return hostFolder_.Path() + "/qrcode_rounded.png"; }

  // The text the QR picture shown by `window` encodes.
  [[nodiscard]] std::string ShownLink(HWND window) {
    const auto qr = Read(window, L"QRCode");
    EXPECT_TRUE(qr.visible);
    const auto picture = qrreader::ReadPng(base::WideToUtf8(qr.bkImageFile));
    if (!picture) {
      ADD_FAILURE() << "no picture at " << base::WideToUtf8(qr.bkImageFile);
      return {};
    }
    EXPECT_EQ(picture->width, 180);
    const auto texts = qrreader::DecodeQr(*picture);
    return texts.size() == 1 ? texts[0] : std::string();
  }

  [[nodiscard]] static std::string FormField(const std::string& path, const std::string& name) {
    for (const auto& request : RequestsTo(path)) {
      for (const auto& [field, value] : request.formFields) {
        if (field == name) return value;
      }
    }
    return {};
  }

  void ExpectNormalPage(HWND window) {
    EXPECT_TRUE(Read(window, L"PayDlg_Normal").visible);
    EXPECT_FALSE(Read(window, L"PayDlg_Error").visible);
    EXPECT_TRUE(Read(window, L"wechatpay_btn").visible);
    EXPECT_TRUE(Read(window, L"alipay_btn").visible);
    EXPECT_FALSE(Read(window, L"QRCode").visible);
    EXPECT_FALSE(Read(window, L"ScanPayExplain").visible);
  }

  // The listener's line for this test's order.
  [[nodiscard]] std::vector<std::string> Result(int status) const {
    return {"OnPayResult(" + std::to_string(status) + ", " + orderId_ + ", gems_60)"};
  }

  std::string orderId_;
  SdkPayOrder order_{};
};

TEST_F(CPayWndTest, ShowsTheSignedOrderAndClosingBeforeAChoiceReportsZero) {
  ASSERT_NO_FATAL_FAILURE(LogInPayer("payOpen01"));
  HWND window = OpenPay();
  ASSERT_NE(window, nullptr);
  ExpectNormalPage(window);
  EXPECT_EQ(Read(window, L"game_acc_value").text, L"payOpen01");
  EXPECT_EQ(Read(window, L"product_type_value").text, L"60颗宝石");
  EXPECT_EQ(Read(window, L"pay_price_value").text, L"6.00");
  ExpectReported("Open_CPayWnd");
  EXPECT_EQ(FormField("/pay/sign", "cp_orderid"), orderId_);
  EXPECT_EQ(FormField("/pay/sign", "role_id"), "role-7");
  EXPECT_EQ(FormField("/pay/sign", "role_name"), "勇者");
  EXPECT_EQ(FormField("/pay/sign", "product_id"), "gems_60");
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(0));
}

// Each method: the server's address for it as a QR picture the reader decodes exactly, the texts of
// the method, the buttons gone; closing then reports that a code was shown.
TEST_F(CPayWndTest, EachMethodShowsItsAddressAsAReadableQrCode) {
  struct Case {
    const char* label;
    const wchar_t* button;
    const char* path;
    const char* source;
    const char* method;
    const wchar_t* explain;
    const wchar_t* title;
  };
  const Case cases[] = {
      {"WeChat Pay", L"wechatpay_btn", "/order/weixin", "native", "weixin", L"请使用微信扫描二维码支付", L"微信支付"},
      {"Alipay", L"alipay_btn", "/order/alipay", "wap", "alipay", L"请使用支付宝扫描二维码支付", L"支付宝支付"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(LogInPayer("payQr0" + std::to_string(++n)));
    base::CopyToFixedField(order_.cp_orderid, 128, base::Utf8ToUtf16("cp-qr-" + std::to_string(n)), 127);
    listener_.Clear();
    HWND window = OpenPay();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(driver_.Click(window, c.button));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_EQ(FormField(c.path, "pay_source"), c.source);
    const std::string link = ShownLink(window);
    EXPECT_EQ(link.rfind(Server().BaseUrl() + "/pay/qr?order=", 0), 0u) << link;
    EXPECT_TRUE(link.ends_with(std::string("&method=") + c.method)) << link;
    EXPECT_EQ(base::WideToUtf8(Read(window, L"QRCode").bkImageFile), ProgramPicture());
    EXPECT_FALSE(Read(window, L"wechatpay_btn").visible);
    EXPECT_FALSE(Read(window, L"alipay_btn").visible);
    EXPECT_EQ(Read(window, L"ScanPayExplain").text, c.explain);
    EXPECT_TRUE(Read(window, L"ScanPayExplain").visible);
    EXPECT_EQ(Read(window, L"pay_title").text, c.title);
    ASSERT_TRUE(driver_.Click(window, L"close_btn"));
    ASSERT_TRUE(flow_->Join());
    EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnPayResult(1, cp-qr-" + std::to_string(n) + ", gems_60)"});
  }
}

// Two minutes without a choice close the window set; a shown code closes it after ten minutes.
TEST_F(CPayWndTest, TheChoiceAndTheScanEachHaveTheirTimeout) {
  ASSERT_NO_FATAL_FAILURE(LogInPayer("payTime01"));
  HWND window = OpenPay();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.AdvanceClock(119'000ms));
  EXPECT_TRUE(Visible(kPay));
  ASSERT_TRUE(driver_.AdvanceClock(1'000ms));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(0));

  listener_.Clear();
  window = OpenPay();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.AdvanceClock(100'000ms));
  ASSERT_TRUE(driver_.Click(window, L"wechatpay_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_TRUE(Read(window, L"QRCode").visible);
  // The choice's two minutes no longer count.
  ASSERT_TRUE(driver_.AdvanceClock(599'000ms));
  EXPECT_TRUE(Visible(kPay));
  ASSERT_TRUE(driver_.AdvanceClock(1'000ms));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(1));
}

// A failed sign call shows the error page, which stays until the player closes it; the payment
// limit of the play-time rules leads to its own dialog instead.
TEST_F(CPayWndTest, SignFailuresShowTheErrorPageOrThePaymentLimit) {
  struct Case {
    const char* label;
    bool dropConnection;
    int errnoValue;
    std::wstring errorText;  // empty: the payment-limit dialog
  };
  const Case cases[] = {
      {"transport failure", true, 0, kNetworkError},
      {"order already paid", false, 6500, net::ErrorCodeText(6500)},
      {"an errno the table lacks", false, 9876, net::ErrorCodeText(9876)},
      {"payment limit", false, 7200, L""},
  };
  ASSERT_NO_FATAL_FAILURE(LogInPayer("paySign01"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    listener_.Clear();
    if (c.dropConnection) {
      UseClosedPort();
    } else {
      Server().InjectErrno(c.errnoValue);
    }
    if (c.errorText.empty()) {
      flow_ = std::make_unique<LoginFlow>(session::SessionMode::PayPage, WndKind::PayWindow,
                                          reinterpret_cast<kit::LPARAM>(&order_));
      ASSERT_NE(WaitShown(L"login_AntiAddiction"), nullptr);
      EXPECT_FALSE(Visible(kPay));
    } else {
      HWND window = OpenPay();
      ASSERT_NE(window, nullptr);
      EXPECT_FALSE(Read(window, L"PayDlg_Normal").visible);
      EXPECT_TRUE(Read(window, L"PayDlg_Error").visible);
      EXPECT_EQ(Read(window, L"ErrorText").text, c.errorText);
      ASSERT_TRUE(driver_.AdvanceClock(700'000ms));
      EXPECT_TRUE(Visible(kPay)) << "the error page has no timeout";
    }
    UseServer();
    kit::PostMessageW(BackgroundWindow(), kit::WM_CLOSE, 0, 0);
    ASSERT_TRUE(flow_->Join());
    EXPECT_EQ(listener_.Calls(), Result(0));
  }
}

// A failed order call is a tip at the clicked button and leaves the choice page as it was; an order
// call that succeeds without a link does nothing at all.
TEST_F(CPayWndTest, OrderFailuresAreTipsAtTheClickedButton) {
  struct Case {
    const char* label;
    const wchar_t* button;
    bool dropConnection;
    int errnoValue;      // injected when not 0
    std::string answer;  // the order call's whole answer, when not empty
    std::wstring tip;    // empty: no tip
  };
  const Case cases[] = {
      {"transport failure", L"wechatpay_btn", true, 0, "", kNetworkError},
      {"an errno of the table", L"alipay_btn", false, 6300, "", net::ErrorCodeText(6300)},
      {"an errno the table lacks", L"wechatpay_btn", false, 9876, "", L"未知错误（错误码 9876）"},
      {"a link no QR code can hold", L"wechatpay_btn", false, 0,
       R"({"errno":0,"data":{"url":"https://pay.example/)" + std::string(3000, 'x') + R"("}})", L"生成QRCodePng失败!"},
      {"errno 0 with an empty link", L"alipay_btn", false, 0, R"({"errno":0,"data":{"url":""}})", L""},
      {"errno 0 without a link", L"wechatpay_btn", false, 0, R"({"errno":0,"data":{}})", L""},
  };
  ASSERT_NO_FATAL_FAILURE(LogInPayer("payOrder1"));
  HWND window = OpenPay();
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool weChat = std::wstring_view(c.button) == L"wechatpay_btn";
    if (c.dropConnection) {
      UseClosedPort();
    } else if (c.errnoValue != 0) {
      Server().InjectErrno(c.errnoValue);
    } else {
      Server().InjectBodyFor(weChat ? "/order/weixin" : "/order/alipay", c.answer);
    }
    ASSERT_TRUE(driver_.Click(window, c.button));
    if (c.tip.empty()) {
      ExpectNoTip(window);
    } else {
      ExpectTipAt(window, c.button, c.tip);
    }
    UseServer();
    ExpectNormalPage(window);
    EXPECT_FALSE(std::filesystem::exists(ProgramPicture()));
  }
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(0)) << "no code was shown";
}

// Neither the program folder nor the user's cache can take the picture (each path leads through a
// regular file, which no user, root included, can write beneath): a tip, and the choice stays.
TEST_F(CPayWndTest, NoWritableFolderForThePictureIsATip) {
  orrin::test::WriteFile(hostFolder_.File("plain-file"), "not a folder");
  orrin::test::ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", hostFolder_.File("plain-file/cache"));
  platform::ScopedHostFolder unwritableGame(hostFolder_.File("plain-file/game/"));
  ASSERT_NO_FATAL_FAILURE(LogInPayer("payNoFs01"));
  HWND window = OpenPay();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Click(window, L"alipay_btn"));
  ExpectTipAt(window, L"alipay_btn", L"生成QRCodePng失败!");
  ExpectNormalPage(window);
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(0));
}

// A game installed where it cannot write still takes payments: the picture goes to the user's cache.
TEST_F(CPayWndTest, AnUnwritableProgramFolderStillShowsTheCode) {
  orrin::test::TempDir cache;
  orrin::test::ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", cache.Path());
  platform::ScopedHostFolder readOnlyGame(hostFolder_.Path() + "/not-created/");
  ASSERT_NO_FATAL_FAILURE(LogInPayer("payRoFs01"));
  HWND window = OpenPay();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Click(window, L"wechatpay_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const std::string link = ShownLink(window);
  EXPECT_TRUE(link.ends_with("&method=weixin")) << link;
  EXPECT_EQ(base::WideToUtf8(Read(window, L"QRCode").bkImageFile), cache.Path() + "/OrrinGameSDK/qrcode_rounded.png");
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(flow_->Join());
  EXPECT_EQ(listener_.Calls(), Result(1));
}

}  // namespace
}  // namespace orrin::ui::e2e
