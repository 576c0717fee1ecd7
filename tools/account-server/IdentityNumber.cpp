/*
 * Checks identity numbers and derives dates and ages from them. ChecksumHolds applies the weighted
 * sum to the first 17 digits, BirthDateOfIdentityNumber runs it and then reads and bounds the
 * embedded date, and AgeOn counts completed years between two dates.
 */
#include "IdentityNumber.h"

#include <array>

namespace orrin::accountserver {
namespace {

constexpr size_t kLength = 18;
constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr std::string_view kCheckCharacters = "10X98765432";  // indexed by the weighted sum mod 11
constexpr int kEarliestBirthYear = 1900;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only called on substrings already checked to be digits by ChecksumHolds, so no validation here.
int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Requires at least 18 characters, which the caller checks first; any non-digit among the first 17
// fails.
bool ChecksumHolds(std::string_view number) {
  int sum = 0;
  for (size_t i = 0; i < kWeights.size(); ++i) {
    if (!IsDigit(number[i])) return false;
    sum += (number[i] - '0') * kWeights[i];
  }
  // A lower-case "x" compares as upper case, so both spellings pass.
  const char check = number[kWeights.size()] == 'x' ? 'X' : number[kWeights.size()];
  return kCheckCharacters[static_cast<size_t>(sum % 11)] == check;
}

}  // namespace

std::optional<std::chrono::year_month_day> BirthDateOfIdentityNumber(std::string_view number,
                                                                     const std::chrono::year_month_day& today) {
  if (number.size() != kLength || !ChecksumHolds(number)) return std::nullopt;
  // The date lies within the 17 digits the checksum has already vetted, at characters 7 to 14
  // (offsets 6 to 13).
  const std::chrono::year_month_day birth{std::chrono::year(DigitsValue(number.substr(6, 4))),
                                          std::chrono::month(static_cast<unsigned>(DigitsValue(number.substr(10, 2)))),
                                          std::chrono::day(static_cast<unsigned>(DigitsValue(number.substr(12, 2))))};
  // ok() rejects month 13 or a 30th of February; the comparison rejects births after today.
  if (!birth.ok() || birth.year() < std::chrono::year(kEarliestBirthYear) || birth > today) {
    return std::nullopt;
  }
  return birth;
}

std::string NormalisedIdentityNumber(std::string_view number) {
  std::string normalised(number);
  // Only the last character changes; the number is not checked here.
  if (!normalised.empty() && normalised.back() == 'x') normalised.back() = 'X';
  return normalised;
}

int AgeOn(const std::chrono::year_month_day& birth, const std::chrono::year_month_day& today) {
  int age = static_cast<int>(today.year()) - static_cast<int>(birth.year());
  // One year is taken off when today falls before the birthday in the calendar year: born on the
  // 15th of month 6, on the 14th of month 6 the age is the year difference minus one.
  const bool birthdayToCome =
      today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day());
  return birthdayToCome ? age - 1 : age;
}

}  // namespace orrin::accountserver
