/*
 * Stores signed orders in the orders table. Insert binds the order's fields with the creation time
 * taken from now, and binds neither method nor paid_at. Both look-ups read the same ten columns,
 * which FindOne maps onto Order by position. SetMethod records the payment method by order number.
 * MarkPaid turns an unpaid, unexpired order paid in a single conditional update. PaidSince sums
 * the prices an account has paid.
 */
#include "store/OrderTable.h"

#include "store/SqlStatement.h"

namespace orrin::accountserver {
namespace {

// Holds the column list shared by both look-ups. Its order must stay in step with the way FindOne
// reads columns 0 to 9 into Order.
#define ORRIN_ORDER_SELECT                                                               \
  "SELECT order_no, account_id, cp_orderid, role_id, role_name, product_id, price_fen, " \
  "method, expires_at, paid_at FROM orders "

constexpr const char* kFindByCpOrderId = ORRIN_ORDER_SELECT "WHERE cp_orderid = ?";
constexpr const char* kFindByOrderNo = ORRIN_ORDER_SELECT "WHERE order_no = ?";

#undef ORRIN_ORDER_SELECT

// Reads the first row only. Columns map by position onto Order's fields, with method as column 7
// and paid_at as column 9.
std::optional<Order> FindOne(sqlite3* database, const char* sql, std::string_view value) {
  SqlStatement query(database, sql);
  query.BindText(value);
  if (!query.NextRow()) return std::nullopt;
  return Order{query.ColumnText(0), query.ColumnInt(1), query.ColumnText(2), query.ColumnText(3), query.ColumnText(4),
               query.ColumnText(5), query.ColumnInt(6), query.ColumnText(7), query.ColumnInt(8),  query.ColumnInt(9)};
}

}  // namespace

// The order's expiresAt is bound as it is, already in Unix seconds, while created_at is converted
// from now.
bool OrderTable::Insert(const Order& order, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    return SqlStatement(database,
                        "INSERT INTO orders (order_no, account_id, cp_orderid, role_id, role_name, "
                        "product_id, price_fen, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
               .BindText(order.orderNo)
               .BindInt(order.accountId)
               .BindText(order.cpOrderId)
               .BindText(order.roleId)
               .BindText(order.roleName)
               .BindText(order.productId)
               .BindInt(order.priceFen)
               .BindInt(UnixSeconds(now))
               .BindInt(order.expiresAt)
               .Run() == SQLITE_DONE;
  });
}

std::optional<Order> OrderTable::FindByCpOrderId(std::string_view cpOrderId) {
  return m_store.Run([&](sqlite3* database) { return FindOne(database, kFindByCpOrderId, cpOrderId); });
}

std::optional<Order> OrderTable::FindByOrderNo(std::string_view orderNo) {
  return m_store.Run([&](sqlite3* database) { return FindOne(database, kFindByOrderNo, orderNo); });
}

// Returns true when the statement finished, even if no order has that number, because changed rows
// are not counted.
bool OrderTable::SetMethod(std::string_view orderNo, std::string_view method) {
  return m_store.Run([&](sqlite3* database) {
    return SqlStatement(database, "UPDATE orders SET method = ? WHERE order_no = ?")
               .BindText(method)
               .BindText(orderNo)
               .Run() == SQLITE_DONE;
  });
}

// The check and the update are one statement, with both conditions in its WHERE clause. A second
// call for the same order changes no row and returns false, as does a call at or after expires_at.
bool OrderTable::MarkPaid(std::string_view orderNo, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    const int64_t seconds = UnixSeconds(now);
    SqlStatement update(database,
                        "UPDATE orders SET paid_at = ? WHERE order_no = ? AND paid_at = 0 AND expires_at > ?");
    update.BindInt(seconds).BindText(orderNo).BindInt(seconds);
    return update.Run() == SQLITE_DONE && sqlite3_changes(database) == 1;
  });
}

// Sums price_fen over orders with paid_at at or after since; COALESCE turns the NULL sum of no
// rows into 0. Unpaid orders carry paid_at 0, so they are left out for any since after the epoch.
int64_t OrderTable::PaidSince(int64_t accountId, TimePoint since) {
  return m_store.Run([&](sqlite3* database) -> int64_t {
    SqlStatement query(database,
                       "SELECT COALESCE(SUM(price_fen), 0) FROM orders WHERE account_id = ? AND paid_at >= ?");
    query.BindInt(accountId).BindInt(UnixSeconds(since));
    return query.NextRow() ? query.ColumnInt(0) : 0;
  });
}

}  // namespace orrin::accountserver
