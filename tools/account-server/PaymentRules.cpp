/*
 * Decides whether a payment may go ahead. An unverified account is refused and an adult always
 * passes. For a minor, both the single price and the month's total are checked against the limit
 * row that LimitFor picks by age.
 */
#include "PaymentRules.h"

#include "ApiAnswer.h"

namespace orrin::accountserver {
namespace {

struct MinorLimit {
  int fromAge;
  int64_t singleFen;
  int64_t monthlyFen;
};

// By ascending age; a minor falls under the last entry whose age he has reached.
constexpr MinorLimit kMinorLimits[] = {{0, 0, 0}, {8, 5000, 20000}, {16, 10000, 40000}};

// Scans every row and keeps the last one whose fromAge the age reaches. For example, age 12
// reaches 0 and 8 but not 16, so it gets {8, 5000, 20000}. The first row is the starting choice,
// so a negative age also yields zero limits.
const MinorLimit& LimitFor(int age) {
  const MinorLimit* limit = &kMinorLimits[0];
  for (const auto& candidate : kMinorLimits) {
    if (age >= candidate.fromAge) limit = &candidate;
  }
  return *limit;
}

}  // namespace

int PaymentRefusal(const RealNameStatus& status, int64_t priceFen, int64_t paidThisMonthFen) {
  if (!status.verified) return errors::kRealNameRequired;
  if (status.age >= kAdultAge) return errors::kSuccess;
  const MinorLimit& limit = LimitFor(status.age);
  // Under 8 both limits are 0, so any positive price is refused. A price equal to the single
  // limit, or a month total landing exactly on the monthly limit, still passes.
  if (priceFen > limit.singleFen || paidThisMonthFen + priceFen > limit.monthlyFen) {
    return errors::kPaymentLimit;
  }
  return errors::kSuccess;
}

}  // namespace orrin::accountserver
