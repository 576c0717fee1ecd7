#pragma once

// The resident identity numbers of real-name verification: 18 characters, 17 digits and a check
// character (ISO 7064 MOD 11-2, "X" standing for 10), with the holder's birth date as YYYYMMDD in
// characters 7 to 14. A number is plausible when its checksum holds and its birth date is a real
// date, not after today and not before 1900.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orrin::accountserver {

// The birth date of a plausible number; nullopt otherwise. A lower-case "x" is accepted.
[[nodiscard]] std::optional<std::chrono::year_month_day> BirthDateOfIdentityNumber(
    std::string_view number, const std::chrono::year_month_day& today);

// The number as stored: the check character in upper case.
[[nodiscard]] std::string NormalisedIdentityNumber(std::string_view number);

// Completed years of life on today.
[[nodiscard]] int AgeOn(const std::chrono::year_month_day& birth, const std::chrono::year_month_day& today);

}  // namespace orrin::accountserver
