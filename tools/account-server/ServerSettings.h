#pragma once

// The rules and the catalogue the account API works by. The defaults are those of the demo; tests
// change what they exercise (a short token lifetime, a holiday list, a cheap password hash).
// Fixed for one run of the server: handlers only read it.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orrin::accountserver {

struct Product {
  std::string id;
  std::string name;
  int64_t priceFen = 0;  // hundredths of a yuan
};

// When minors may play: on the listed weekdays and on holidays, from start to end (local time of
// day, end excluded).
struct PlayTimeRules {
  std::vector<std::chrono::weekday> weekdays{std::chrono::Friday, std::chrono::Saturday, std::chrono::Sunday};
  bool onHolidays = true;
  std::chrono::minutes start = std::chrono::hours(20);
  std::chrono::minutes end = std::chrono::hours(21);
};

struct ServerSettings {
  // Calendar dates and hours (play time, holidays, birthdays, payment months) are those of this
  // offset from UTC; Beijing time by default.
  std::chrono::minutes utcOffset = std::chrono::hours(8);
  std::chrono::seconds tokenLifetime = std::chrono::days(7);
  std::chrono::seconds deletionGracePeriod = std::chrono::days(7);
  // SMS and e-mail codes: how long one is valid and how many wrong tries it survives.
  std::chrono::seconds codeLifetime = std::chrono::minutes(10);
  int codeAttempts = 5;
  // A picture captcha is asked for once this many SMS codes went to one phone within the window.
  int smsCodesBeforeCaptcha = 3;
  std::chrono::seconds smsCaptchaWindow = std::chrono::minutes(10);
  std::chrono::seconds captchaLifetime = std::chrono::minutes(10);
  PlayTimeRules playTime{};
  // Holidays ("YYYY-MM-DD") of the years listed; any other year has the fixed-date holidays
  // (1 January, 1 to 5 May, 1 to 7 October).
  std::map<int, std::vector<std::string>> holidays{};
  std::vector<Product> products = DefaultProducts();
  // A signed order can be paid for this long.
  std::chrono::seconds orderLifetime = std::chrono::minutes(30);
  // PBKDF2-HMAC-SHA256 rounds of new password hashes; each stored hash keeps its own count.
  int passwordIterations = 600000;

  [[nodiscard]] static std::vector<Product> DefaultProducts();
};

}  // namespace orrin::accountserver
