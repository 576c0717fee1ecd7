// Payment: signing an order of the catalogue, the WeChat and Alipay payment addresses, paying on
// the page behind them, and the refusals (unknown product, no real name, limits of minors, orders
// paid, expired or not signed).

#include "ApiTestSupport.h"

namespace orrin::accountserver::test {
namespace {

// Sign and Address send the same role fields; Address sets pay_source to "native" for
// /order/weixin and "wap" for any other path.
class PaymentTest : public AccountApiTest {
 protected:
  static ApiReply Sign(const std::string& token, const std::string& cpOrderId, const std::string& productId) {
    return Call("/pay/sign",
                {{"cp_orderid", cpOrderId}, {"role_id", "r1"}, {"role_name", "勇者"}, {"product_id", productId}},
                token);
  }
  static ApiReply Address(const std::string& path, const std::string& token, const std::string& cpOrderId,
                          const std::string& productId) {
    return Call(path,
                {{"cp_orderid", cpOrderId},
                 {"role_id", "r1"},
                 {"role_name", "勇者"},
                 {"product_id", productId},
                 {"pay_source", path == "/order/weixin" ? "native" : "wap"}},
                token);
  }
  // The payment page of an address: the page itself, or the answer to its confirmation.
  static std::string Page(const std::string& url) {
    // Cuts BaseUrl off the front to get the path for the client; an empty string stands for no
    // answer.
    const auto page = VerifyingClient(Server())->Get(url.substr(Server().BaseUrl().size()));
    return page ? page->body : std::string();
  }
  static std::string Pay(const std::string& url) {
    // For ".../pay/qr?order=AB12&method=alipay" this yields "AB12"; without a following '&', find
    // gives npos and substr takes the rest of the address.
    const size_t start = url.find("order=") + 6;
    const std::string orderNo = url.substr(start, url.find('&', start) - start);
    const auto paid =
        VerifyingClient(Server())->Post("/pay/qr", "order=" + orderNo, "application/x-www-form-urlencoded");
    return paid ? paid->body : std::string();
  }
  static std::string NewOrderId() { return "cp-" + NewName(); }
  // Signs, asks for the WeChat address and pays; the payment page's answer.
  static std::string SignAndPay(const std::string& token, const std::string& productId) {
    const std::string cpOrderId = NewOrderId();
    // EXPECT rather than ASSERT, so a failed signing still goes on to ask for an address and pay,
    // and the page's answer shows why.
    EXPECT_EQ(Sign(token, cpOrderId, productId).errnoValue, 0);
    return Pay(Address("/order/weixin", token, cpOrderId, productId).data["url"].asString());
  }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PaymentTest, SignedOrderIsPaidOnThePageBehindItsAddress) {
  const std::string token = RegisterVerified(30);
  const std::string cpOrderId = NewOrderId();
  const ApiReply signedOrder = Sign(token, cpOrderId, "gems_60");
  ASSERT_EQ(signedOrder.errnoValue, 0);
  EXPECT_EQ(signedOrder.data["product_name"], "60颗宝石");
  EXPECT_EQ(signedOrder.data["product_price"], "6.00");
  // Re-signing the same order id for the same product is accepted as long as the order is unpaid.
  EXPECT_EQ(Sign(token, cpOrderId, "gems_60").errnoValue, 0) << "an unpaid order can be signed again";

  const ApiReply weixin = Address("/order/weixin", token, cpOrderId, "gems_60");
  ASSERT_EQ(weixin.errnoValue, 0);
  const std::string weixinUrl = weixin.data["url"].asString();
  EXPECT_EQ(weixinUrl.rfind(Server().BaseUrl() + "/pay/qr?order=", 0), 0u) << weixinUrl;
  const ApiReply alipay = Address("/order/alipay", token, cpOrderId, "gems_60");
  ASSERT_EQ(alipay.errnoValue, 0);
  const std::string alipayUrl = alipay.data["url"].asString();
  EXPECT_TRUE(Contains(alipayUrl, "method=alipay")) << alipayUrl;

  const std::string page = Page(alipayUrl);
  EXPECT_TRUE(Contains(page, "60颗宝石")) << page;
  EXPECT_TRUE(Contains(page, "6.00"));
  EXPECT_TRUE(Contains(page, "id=\"pay\""));
  // Paying through the alipay address pays the order itself, so the weixin address of the same
  // order then shows it as already paid.
  EXPECT_TRUE(Contains(Pay(alipayUrl), "支付成功"));

  EXPECT_TRUE(Contains(Page(weixinUrl), "订单已支付"));
  EXPECT_TRUE(Contains(Pay(weixinUrl), "订单已支付"));
  // A paid order can be neither signed again nor given a new address: 6500.
  EXPECT_EQ(Sign(token, cpOrderId, "gems_60").errnoValue, 6500);
  EXPECT_EQ(Address("/order/weixin", token, cpOrderId, "gems_60").errnoValue, 6500);
}

TEST_F(PaymentTest, Refusals) {
  const std::string adult = RegisterVerified(30);
  const std::string other = RegisterVerified(30);
  const std::string signedByOther = NewOrderId();
  ASSERT_EQ(Sign(other, signedByOther, "gems_60").errnoValue, 0);
  const std::string cpOrderId = NewOrderId();
  ASSERT_EQ(Sign(adult, cpOrderId, "gems_60").errnoValue, 0);

  // 7100 for a visitor with no real name, 7200 for a seven-year-old, 6200 for an order id signed
  // by another account or for another product.
  EXPECT_EQ(Sign(adult, NewOrderId(), "no_such_product").errnoValue, 6000);
  EXPECT_EQ(Sign(RegisterVisitor(), NewOrderId(), "gems_60").errnoValue, 7100);
  EXPECT_EQ(Sign("", NewOrderId(), "gems_60").errnoValue, 3100);
  EXPECT_EQ(Sign(RegisterVerified(7), NewOrderId(), "gems_60").errnoValue, 7200);
  EXPECT_EQ(Sign(adult, signedByOther, "gems_60").errnoValue, 6200);
  EXPECT_EQ(Sign(adult, cpOrderId, "gems_300").errnoValue, 6200) << "the same order id for another product";
  // An address needs an order this account signed (6400), for the product it was signed for
  // (6000); 1000 when the role and product fields are missing.
  EXPECT_EQ(Address("/order/weixin", adult, NewOrderId(), "gems_60").errnoValue, 6400);
  EXPECT_EQ(Address("/order/alipay", adult, signedByOther, "gems_60").errnoValue, 6400);
  EXPECT_EQ(Address("/order/alipay", adult, cpOrderId, "gems_300").errnoValue, 6000);
  EXPECT_EQ(Call("/order/weixin", {{"cp_orderid", cpOrderId}}, adult).errnoValue, 1000);

  // The address is taken before the clock moves, so paying it afterwards shows the expired-order
  // page.
  const std::string url = Address("/order/weixin", adult, cpOrderId, "gems_60").data["url"].asString();
  Clock().Advance(Settings().orderLifetime);
  // An order aged exactly orderLifetime is already expired: 6300 for signing and for a new address
  // alike.
  EXPECT_EQ(Sign(adult, cpOrderId, "gems_60").errnoValue, 6300);
  EXPECT_EQ(Address("/order/weixin", adult, cpOrderId, "gems_60").errnoValue, 6300);
  EXPECT_TRUE(Contains(Pay(url), "订单已失效"));
  EXPECT_TRUE(Contains(Page(Server().BaseUrl() + "/pay/qr?order=nothing"), "订单不存在"));
}

TEST_F(PaymentTest, MinorPaysWithinTheMonthlyLimitOfHisAge) {
  const std::string name = NewName();
  const std::string token = RegisterVerified(15, name);
  // A single order of 98 is refused outright, over the per-order limit of 50 at this age.
  EXPECT_EQ(Sign(token, NewOrderId(), "gems_980").errnoValue, 7200) << "98 yuan at once is over 50";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Contains(SignAndPay(token, "gems_300"), "支付成功"));

  // 150 paid: two more orders of 30 each fit on their own, not together.
  const std::string first = NewOrderId();
  const std::string second = NewOrderId();
  // Signing only counts what is paid, so both orders are signed at 150; payment checks again:
  // 150+30 = 180 is paid, and 180+30 = 210 is refused.
  ASSERT_EQ(Sign(token, first, "gems_300").errnoValue, 0);
  ASSERT_EQ(Sign(token, second, "gems_300").errnoValue, 0);
  EXPECT_TRUE(Contains(Pay(Address("/order/weixin", token, first, "gems_300").data["url"].asString()), "支付成功"));
  EXPECT_TRUE(
      Contains(Pay(Address("/order/weixin", token, second, "gems_300").data["url"].asString()), "充值限额限制"));
  // With 180 paid, signing another 30 is refused at once with 7200.
  EXPECT_EQ(Sign(token, NewOrderId(), "gems_300").errnoValue, 7200);

  // Moving the clock into a new month is what makes the same minor's 30 acceptable again.
  Clock().Set(Beijing(2024, 6, 1, 0, 0));
  const ApiReply login = Call("/account/login", {{"username", name}, {"password", Encrypt(kTestPassword)}});
  ASSERT_EQ(login.errnoValue, 0);
  EXPECT_EQ(Sign(login.token, NewOrderId(), "gems_300").errnoValue, 0) << "a new month";
}

}  // namespace
}  // namespace orrin::accountserver::test
