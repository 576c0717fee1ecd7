#pragma once

// Orders signed by /pay/sign: one per order id of the game ("cp_orderid"), owned by the account
// that signed it, payable until its expiry, paid at most once. Thread-safe through the store.

#include "ServerClock.h"
#include "Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrin::accountserver {

struct Order {
  std::string orderNo;  // the server's own number, in the payment address
  int64_t accountId = 0;
  std::string cpOrderId;
  std::string roleId;
  std::string roleName;
  std::string productId;
  int64_t priceFen = 0;
  std::string method;  // "weixin" or "alipay" once an address was handed out
  int64_t expiresAt = 0;
  int64_t paidAt = 0;  // 0 while unpaid

  [[nodiscard]] bool Paid() const { return paidAt != 0; }
  [[nodiscard]] bool ExpiredAt(TimePoint now) const { return expiresAt <= UnixSeconds(now); }
};

class OrderTable {
 public:
  explicit OrderTable(Store& store) : m_store(store) {}

  // False when the game's order id is taken or the database fails.
  [[nodiscard]] bool Insert(const Order& order, TimePoint now);
  [[nodiscard]] std::optional<Order> FindByCpOrderId(std::string_view cpOrderId);
  [[nodiscard]] std::optional<Order> FindByOrderNo(std::string_view orderNo);
  [[nodiscard]] bool SetMethod(std::string_view orderNo, std::string_view method);
  // Marks an unpaid order that has not expired as paid; false otherwise.
  [[nodiscard]] bool MarkPaid(std::string_view orderNo, TimePoint now);
  // The sum of the prices of the account's orders paid since the given time.
  [[nodiscard]] int64_t PaidSince(int64_t accountId, TimePoint since);

 private:
  Store& m_store;
};

}  // namespace orrin::accountserver
