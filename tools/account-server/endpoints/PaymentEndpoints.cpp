// Payment: "/pay/sign" signs the game's order for a product of the catalogue (answering its name
// and price) once the account may pay that much; "/order/weixin" and "/order/alipay" hand out the
// payment address of a signed order, a page of this server (kPaymentPagePath) where the payment is
// confirmed. A paid order answers 6500, an expired one 6300.

#include "Payments.h"
#include "RandomText.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/OrderTable.h"

namespace orrin::accountserver {
namespace {

// Random bytes behind each order's own order number, distinct from the game's cp_orderid.
constexpr size_t kOrderNumberBytes = 16;

// Views into the request's fields, valid only while the request lives.
struct OrderFields {
  std::string_view cpOrderId;
  std::string_view roleId;
  std::string_view roleName;
  std::string_view productId;
};

// All four fields are required; any missing one gives nullopt and kMissingParameters.
std::optional<OrderFields> ReadOrderFields(const ApiRequest& request) {
  const auto cpOrderId = request.Field("cp_orderid");
  const auto roleId = request.Field("role_id");
  const auto roleName = request.Field("role_name");
  const auto productId = request.Field("product_id");
  if (!cpOrderId || !roleId || !roleName || !productId) return std::nullopt;
  return OrderFields{*cpOrderId, *roleId, *roleName, *productId};
}

// 0 when an existing order of that id may be signed again by the caller for the product.
int ExistingOrderRefusal(const Order& order, const Account& caller, std::string_view productId, TimePoint now) {
  // An id already used by another account or for another product is taken; next come paid, then
  // expired.
  if (order.accountId != caller.id || order.productId != productId) return errors::kOrderNumberTaken;
  if (order.Paid()) return errors::kOrderPaid;
  if (order.ExpiredAt(now)) return errors::kOrderExpired;
  return errors::kSuccess;
}

// Both the first signing and a repeated signing give this answer.
ApiAnswer Signed(const Product& product) {
  Json::Value data(Json::objectValue);
  data["product_name"] = product.name;
  data["product_price"] = PriceText(product.priceFen);
  return Done(std::move(data));
}

// Signing the same cp_orderid again by its owner for the same product repeats the answer without a
// new row. The payment limit is still checked each time, so a repeat can be refused once other
// payments used up the limit.
ApiAnswer SignOrder(const ApiRequest& request, ServerContext& context) {
  const auto fields = ReadOrderFields(request);
  if (!fields) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  const Product* product = FindProduct(context.settings, fields->productId);
  if (product == nullptr) return ApiAnswer::Error(errors::kOrderData);
  OrderTable orders(context.store);
  const TimePoint now = context.Now();
  const auto existing = orders.FindByCpOrderId(fields->cpOrderId);
  if (existing) {
    if (const int refusal = ExistingOrderRefusal(*existing, *caller, product->id, now))
      return ApiAnswer::Error(refusal);
  }
  if (const int refusal = PaymentRefusalNow(*caller, product->priceFen, context)) return ApiAnswer::Error(refusal);
  if (existing) return Signed(*product);
  // The payment method starts empty until an address is handed out; the order expires
  // orderLifetime after now.
  const Order order{RandomHex(kOrderNumberBytes),
                    caller->id,
                    std::string(fields->cpOrderId),
                    std::string(fields->roleId),
                    std::string(fields->roleName),
                    product->id,
                    product->priceFen,
                    "",
                    UnixSeconds(now + context.settings.orderLifetime),
                    0};
  // A failed insert, such as a store error, gives kOrderNotCreated.
  if (!orders.Insert(order, now)) return ApiAnswer::Error(errors::kOrderNotCreated);
  return Signed(*product);
}

// Hands out an address only for an unpaid, unexpired order this caller signed for the same
// product. pay_source must be present, but its value is not used. The method is stored first, so
// the page shows it. Example url: baseUrl + "/pay/qr?order=<orderNo>&method=weixin".
ApiAnswer PaymentAddress(const ApiRequest& request, ServerContext& context, std::string_view method) {
  const auto fields = ReadOrderFields(request);
  if (!fields || !request.Field("pay_source")) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  OrderTable orders(context.store);
  const auto order = orders.FindByCpOrderId(fields->cpOrderId);
  // A missing order and another account's order give the same answer, kOrderNotSigned.
  if (!order || order->accountId != caller->id) return ApiAnswer::Error(errors::kOrderNotSigned);
  if (order->productId != fields->productId) return ApiAnswer::Error(errors::kOrderData);
  if (order->Paid()) return ApiAnswer::Error(errors::kOrderPaid);
  if (order->ExpiredAt(context.Now())) return ApiAnswer::Error(errors::kOrderExpired);
  if (!orders.SetMethod(order->orderNo, method)) return ApiAnswer::Error(errors::kOrderNotCreated);
  Json::Value data(Json::objectValue);
  data["url"] = context.baseUrl + kPaymentPagePath + "?order=" + order->orderNo + "&method=" + std::string(method);
  return Done(std::move(data));
}

ApiAnswer WeixinOrder(const ApiRequest& request, ServerContext& context) {
  return PaymentAddress(request, context, "weixin");
}

ApiAnswer AlipayOrder(const ApiRequest& request, ServerContext& context) {
  return PaymentAddress(request, context, "alipay");
}

}  // namespace

void RegisterPaymentEndpoints(Router& router, ServerContext& context) {
  AddApi(router, context, "/pay/sign", SignOrder);
  AddApi(router, context, "/order/weixin", WeixinOrder);
  AddApi(router, context, "/order/alipay", AlipayOrder);
}

}  // namespace orrin::accountserver
