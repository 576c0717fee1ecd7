// The compliance and payment operations of the API client: holidays, the heartbeat, the play-time
// question, and the payment order calls.

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/EndpointTable.h"
#include "net/JsonReaders.h"
#include "base/IEventSink.h"

namespace orrin::net {

namespace {

// Success needs both a completed exchange and a zero errno. A call that completed but carries a
// server errno counts as a failure here, even though the public methods still return true for it.
bool Succeeded(const ApiOutcome& outcome, int32_t errnoValue) { return outcome.Completed() && errnoValue == 0; }

// These are the four order fields shared by the three payment calls. PayWechat and PayAlipay
// append pay_source after them as a fifth field.
FormFields OrderFields(const std::string& cpOrderId, const std::string& roleId, const std::string& roleName,
                       const std::string& productId) {
  return {{"cp_orderid", cpOrderId}, {"role_id", roleId}, {"role_name", roleName}, {"product_id", productId}};
}

}  // namespace

bool CGameApi::Holidays(int32_t& errnoValue, CallToken& token, const std::string& year,
                        std::vector<std::string>& holidays) {
  const ApiOutcome outcome = Call(endpoints::kHolidays, {{"year", year}}, false, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    // Each element is read by its indexed path ("holidays[0]", "holidays[1]", …). Entries are
    // appended, so whatever the caller's vector already held stays in front of them.
    const size_t count = JsonArraySize(outcome.data, "holidays");
    for (size_t i = 0; i < count; ++i) {
      holidays.push_back(JsonString(outcome.data, "holidays[" + std::to_string(i) + "]", ""));
    }
  }
  // FinishCall runs on success and failure alike, here with no extra log text.
  FinishCall(endpoints::kHolidays, outcome, errnoValue, {});
  // The result only says whether the exchange completed. A server refusal still returns true, so
  // callers must check errnoValue.
  return outcome.Completed();
}

// A successful heartbeat is silent: it runs every few minutes for the whole session.
bool CGameApi::SendHeartBeat(int32_t& errnoValue, CallToken& token) {
  const ApiOutcome outcome = Call(endpoints::kSendHeartBeat, {}, true, &token, errnoValue);
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("SendHeartBeat network error: curlCode=%d", outcome.curlCode);
    base::ReportEvent(L"NetFail", std::to_wstring(outcome.curlCode));
    return false;
  }
  // A server errno is reported, but the heartbeat still returns true; only a network failure
  // returns false.
  if (errnoValue != 0) {
    ReportCall(endpoints::kSendHeartBeat, errnoValue);
  }
  return true;
}

bool CGameApi::IsInTimeRange(int32_t& errnoValue, CallToken& token, const std::string& year, bool& inTimeRange) {
  const ApiOutcome outcome = Call(endpoints::kIsInTimeRange, {{"year", year}}, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    // inTimeRange is written only on success. It becomes false when the field is missing, and
    // otherwise keeps the caller's value.
    inTimeRange = JsonBool(outcome.data, "in_time_range", false);
  }
  // Unlike Holidays, this call skips FinishCall; a nonzero errno is passed only to ReportCall.
  if (errnoValue != 0) {
    ReportCall(endpoints::kIsInTimeRange, errnoValue);
  }
  return outcome.Completed();
}

bool CGameApi::PaySDK(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
                      const std::string& roleName, const std::string& productId, std::string& productName,
                      std::string& productPrice) {
  const ApiOutcome outcome =
      Call(endpoints::kPaySDK, OrderFields(cpOrderId, roleId, roleName, productId), true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    // productName and productPrice change only on success. After a failure, the log text built
    // below shows whatever values the caller passed in.
    productName = JsonText(outcome.data, "product_name", "");
    productPrice = JsonText(outcome.data, "product_price", "");
  }
  FinishCall(endpoints::kPaySDK, outcome, errnoValue,
             ": orderId=" + cpOrderId + ", productName=" + productName + ", price=" + productPrice,
             "orderId=" + cpOrderId + ", ");
  return outcome.Completed();
}

bool CGameApi::PayWechat(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
                         const std::string& roleName, const std::string& productId, const std::string& paySource,
                         std::string& paymentUrl) {
  FormFields fields = OrderFields(cpOrderId, roleId, roleName, productId);
  fields.emplace_back("pay_source", paySource);
  return PayOrder(endpoints::kPayWechat, errnoValue, token, fields, cpOrderId, paymentUrl);
}

bool CGameApi::PayAlipay(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
                         const std::string& roleName, const std::string& productId, const std::string& paySource,
                         std::string& paymentUrl) {
  FormFields fields = OrderFields(cpOrderId, roleId, roleName, productId);
  fields.emplace_back("pay_source", paySource);
  return PayOrder(endpoints::kPayAlipay, errnoValue, token, fields, cpOrderId, paymentUrl);
}

// PayWechat and PayAlipay both end here. On success paymentUrl becomes the "url" field, or "" if
// it is missing; on failure it keeps the caller's value.
bool CGameApi::PayOrder(const EndpointSpec& endpoint, int32_t& errnoValue, CallToken& token, const FormFields& order,
                        const std::string& cpOrderId, std::string& paymentUrl) {
  const ApiOutcome outcome = Call(endpoint, order, true, &token, errnoValue);
  if (Succeeded(outcome, errnoValue)) {
    paymentUrl = JsonText(outcome.data, "url", "");
  }
  // Both log texts name only the order id, never the payment address.
  FinishCall(endpoint, outcome, errnoValue, ": orderId=" + cpOrderId, "orderId=" + cpOrderId + ", ");
  return outcome.Completed();
}

}  // namespace orrin::net
