#pragma once

// Who may pay how much: an account must have passed real-name verification; minors pay within
// limits by age (none under 8; from 8 to 15 at most 50 yuan at a time and 200 a month; from 16 to
// 17 at most 100 at a time and 400 a month, the month being the calendar month of the server's
// local time). Adults have no limit. Pure function; thread-safe.

#include "AntiAddiction.h"

#include <cstdint>

namespace orrin::accountserver {

// errors::kSuccess when the payment of priceFen may go ahead, errors::kRealNameRequired for an
// unverified account, errors::kPaymentLimit when it would exceed a minor's limit.
[[nodiscard]] int PaymentRefusal(const RealNameStatus& status, int64_t priceFen, int64_t paidThisMonthFen);

}  // namespace orrin::accountserver
