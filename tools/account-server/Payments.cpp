/*
 * Ties the pure payment rules to the server's state. It covers the catalogue lookup, fen rendered
 * as yuan text, and a refusal check that reads the current time and this month's paid total from
 * the order table.
 */
#include "Payments.h"

#include "AntiAddiction.h"
#include "LocalCalendar.h"
#include "PaymentRules.h"
#include "store/OrderTable.h"

#include <algorithm>
#include <cstdio>

namespace orrin::accountserver {

const Product* FindProduct(const ServerSettings& settings, std::string_view id) {
  // Matches on Product::id by projection; the returned pointer points into settings.products.
  const auto found = std::ranges::find(settings.products, id, &Product::id);
  return found == settings.products.end() ? nullptr : &*found;
}

std::string PriceText(int64_t priceFen) {
  char text[32];
  // Whole yuan, then the fen remainder zero-padded to two digits: 1234 fen gives "12.34" and 5 fen
  // gives "0.05".
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(priceFen / 100),
                static_cast<long long>(priceFen % 100));
  return text;
}

int PaymentRefusalNow(const Account& account, int64_t priceFen, ServerContext& context) {
  const TimePoint now = context.Now();
  const int64_t paidThisMonth =
      OrderTable(context.store).PaidSince(account.id, StartOfLocalMonth(now, context.settings.utcOffset));
  return PaymentRefusal(RealNameStatusOf(account, context.settings, now), priceFen, paidThisMonth);
}

}  // namespace orrin::accountserver
