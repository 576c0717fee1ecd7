#pragma once

// The rules for minors: the holiday calendar, the play-time window and the real-name verdict of an
// account (verified, age, may play now). An adult (18 or older) may always play; a verified minor
// only inside the window; an account without real-name verification may not play at all.
// Pure functions of the settings and the time given; thread-safe.

#include "ServerClock.h"
#include "ServerSettings.h"
#include "store/Account.h"

#include <string>
#include <vector>

namespace orrin::accountserver {

inline constexpr int kAdultAge = 18;

struct RealNameStatus {
  bool verified = false;
  int age = 0;  // 0 when not verified
  bool canPlay = false;
};

// The holidays of a year, "YYYY-MM-DD", in date order.
[[nodiscard]] std::vector<std::string> HolidaysOf(const ServerSettings& settings, int year);
// True when now lies in the play time allowed to minors.
[[nodiscard]] bool InPlayTime(const ServerSettings& settings, TimePoint now);
[[nodiscard]] RealNameStatus RealNameStatusOf(const Account& account, const ServerSettings& settings, TimePoint now);

}  // namespace orrin::accountserver
