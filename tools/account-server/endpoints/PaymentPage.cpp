// The page behind a payment address, standing in for the WeChat Pay and Alipay checkout: GET shows
// the order and, while it can be paid, a button that POSTs the confirmation; the POST pays the
// order (still within the limits of minors, which other orders paid meanwhile may have used up).

#include "FormUrlEncoded.h"
#include "HtmlPage.h"
#include "Payments.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"
#include "store/OrderTable.h"

namespace orrin::accountserver {
namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kTitle = "订单支付";

std::string FieldValue(const FieldList& fields, std::string_view name) {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return {};
}

std::string MethodName(std::string_view method) {
  if (method == "weixin") return "微信支付";
  if (method == "alipay") return "支付宝";
  return "--";
}

std::string OrderSummary(const Order& order, const ServerSettings& settings) {
  const Product* product = FindProduct(settings, order.productId);
  return "<p>商品：" + EscapeHtml(product != nullptr ? product->name : order.productId) + "</p>\n<p>价格：" +
         PriceText(order.priceFen) + " 元</p>\n<p>支付方式：" + MethodName(order.method) + "</p>\n";
}

std::string PayForm(const Order& order) {
  return std::string("<form method=\"post\" action=\"") + kPaymentPagePath +
         "\"><input type=\"hidden\" name=\"order\" value=\"" + EscapeHtml(order.orderNo) +
         "\"><button id=\"pay\" type=\"submit\">确认支付</button></form>";
}

void Answer(httplib::Response& response, int status, const std::string& bodyMarkup) {
  response.status = status;
  response.set_content(HtmlPage(kTitle, bodyMarkup), kHtmlType);
}

// The state of an order that cannot be paid, or empty.
std::string Unpayable(const Order& order, TimePoint now) {
  if (order.Paid()) return "订单已支付";
  if (order.ExpiredAt(now)) return "订单已失效";
  return {};
}

void Show(const Order& order, httplib::Response& response, ServerContext& context) {
  const std::string state = Unpayable(order, context.Now());
  Answer(
      response, 200,
      OrderSummary(order, context.settings) + (state.empty() ? PayForm(order) : "<p id=\"state\">" + state + "</p>"));
}

// The outcome text of paying the order now.
std::string Pay(const Order& order, ServerContext& context) {
  if (std::string state = Unpayable(order, context.Now()); !state.empty()) return state;
  const auto account = AccountTable(context.store).FindById(order.accountId, context.Now());
  if (!account) return "订单已失效";
  if (PaymentRefusalNow(*account, order.priceFen, context) != 0) return "充值限额限制";
  if (!OrderTable(context.store).MarkPaid(order.orderNo, context.Now())) return "订单已失效";
  return "支付成功";
}

void ServePaymentPage(const IncomingRequest& request, httplib::Response& response, ServerContext& context) {
  const bool confirming = request.http.method == "POST";
  const std::string orderNo =
      confirming ? FieldValue(ParseUrlEncoded(request.body), "order") : request.http.get_param_value("order");
  const auto order = OrderTable(context.store).FindByOrderNo(orderNo);
  if (!order) {
    Answer(response, 404, "<p id=\"state\">订单不存在</p>");
    return;
  }
  if (!confirming) {
    Show(*order, response, context);
    return;
  }
  Answer(response, 200, OrderSummary(*order, context.settings) + "<p id=\"state\">" + Pay(*order, context) + "</p>");
}

}  // namespace

void RegisterPaymentPage(Router& router, ServerContext& context) {
  router.AddRaw(kPaymentPagePath, [&context](const IncomingRequest& request, httplib::Response& response) {
    ServePaymentPage(request, response, context);
  });
}

}  // namespace orrin::accountserver
