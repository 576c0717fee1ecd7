#pragma once

// What the payment endpoints and the payment page share: the catalogue, price texts, and the
// question whether an account may pay a price now (real name and the limits of minors, counting
// what it paid this month).

#include "ServerContext.h"
#include "store/Account.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orrin::accountserver {

// The product of the catalogue with that id, or null.
[[nodiscard]] const Product* FindProduct(const ServerSettings& settings, std::string_view id);
// A price in yuan with two decimals: 600 fen is "6.00".
[[nodiscard]] std::string PriceText(int64_t priceFen);
// errors::kSuccess, or the refusal of PaymentRefusal.
[[nodiscard]] int PaymentRefusalNow(const Account& account, int64_t priceFen, ServerContext& context);

}  // namespace orrin::accountserver
