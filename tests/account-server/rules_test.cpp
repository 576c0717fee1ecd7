// The rules behind the API, without a server: identity numbers and ages, the play time of minors
// with its holidays, the payment limits of minors, and the captcha picture read back.

#include "AntiAddiction.h"
#include "ApiTestSupport.h"
#include "BitmapFont.h"
#include "CaptchaImage.h"
#include "CaptchaReader.h"
#include "IdentityNumber.h"
#include "PaymentRules.h"

namespace orrin::accountserver::test {
namespace {

using std::chrono::year_month_day;

// Checks the server's rule functions directly, with no server running. It covers identity numbers
// and ages against a fixed today, play time for minors against settings holding a 2024 holiday
// list, payment refusals by age, and captcha pictures rendered and read back. Date builds the
// dates the cases compare, and TestSettings supplies the holidays that InPlayTime, HolidaysOf and
// RealNameStatusOf consult. All dates are explicit, so results never depend on when the tests run.
year_month_day Date(int year, unsigned month, unsigned day) {
  return std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
}

// A Monday; the "born today" and "born tomorrow" cases are judged against it.
const year_month_day kToday = Date(2024, 5, 6);

TEST(IdentityNumberTest, PlausibleNumbersGiveTheirBirthDate) {
  struct Case {
    const char* what;
    std::string number;
    std::optional<year_month_day> birth;
  };
  // An upper or lower x check character is accepted. A wrong check character, a length other than
  // 18, a letter among the digits, an impossible date, or a birth after today or before 1900 gives
  // nullopt.
  const Case cases[] = {
      {"digits only", IdentityNumberBornOn(2000, 1, 1), Date(2000, 1, 1)},
      {"check character X", "11010519491231002X", Date(1949, 12, 31)},
      {"check character x", "11010519491231002x", Date(1949, 12, 31)},
      {"leap day", "440301200802291235", Date(2008, 2, 29)},
      {"born today", IdentityNumberBornOn(2024, 5, 6), kToday},
      {"wrong check character", "110105194912310021", std::nullopt},
      {"17 characters", "11010519491231002", std::nullopt},
      {"19 characters", "11010519491231002X0", std::nullopt},
      {"letter inside", "1101051949A231002X", std::nullopt},
      {"30 February", IdentityNumberBornOn(2001, 2, 30), std::nullopt},
      {"29 February of a common year", IdentityNumberBornOn(2001, 2, 29), std::nullopt},
      {"born tomorrow", IdentityNumberBornOn(2024, 5, 7), std::nullopt},
      {"born before 1900", IdentityNumberBornOn(1899, 12, 31), std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(BirthDateOfIdentityNumber(test.number, kToday), test.birth);
  }
  EXPECT_EQ(NormalisedIdentityNumber("11010519491231002x"), "11010519491231002X");
}

TEST(IdentityNumberTest, AgeCountsCompletedYears) {
  // Age goes up on the birthday itself: someone born on 2006-05-06 is 18 on 2024-05-06, while one
  // day later is still 17.
  EXPECT_EQ(AgeOn(Date(2006, 5, 6), kToday), 18);
  EXPECT_EQ(AgeOn(Date(2006, 5, 7), kToday), 17);
  EXPECT_EQ(AgeOn(Date(2006, 4, 30), kToday), 18);
  EXPECT_EQ(AgeOn(Date(2024, 5, 6), kToday), 0);
  // Someone born on 29 February turns a year older on 1 March in a common year, not on 28
  // February.
  EXPECT_EQ(AgeOn(Date(2008, 2, 29), Date(2026, 2, 28)), 17);
  EXPECT_EQ(AgeOn(Date(2008, 2, 29), Date(2026, 3, 1)), 18);
}

ServerSettings TestSettings() {
  ServerSettings settings;
  // Only 2024 gets a list; other years fall back to fixed-date holidays.
  settings.holidays[2024] = TestHolidays2024();
  return settings;
}

TEST(PlayTimeTest, FridayToSundayAndHolidaysFromEightToNinePmBeijingTime) {
  const ServerSettings settings = TestSettings();
  struct Case {
    const char* what;
    TimePoint time;
    bool inPlayTime;
  };
  // Play time runs from 20:00 up to but not including 21:00 local time on Friday to Sunday and on
  // holidays. A listed year uses only its list, so 2 October 2024 is out while 2025's counts.
  const Case cases[] = {
      {"Friday 20:00", Beijing(2024, 5, 10, 20, 0), true},
      {"Friday 20:59", Beijing(2024, 5, 10, 20, 59), true},
      {"Friday 21:00", Beijing(2024, 5, 10, 21, 0), false},
      {"Friday 19:59", Beijing(2024, 5, 10, 19, 59), false},
      {"Saturday 20:30", Beijing(2024, 5, 11, 20, 30), true},
      {"Sunday 20:30", Beijing(2024, 5, 12, 20, 30), true},
      {"Monday 20:30", Beijing(2024, 5, 13, 20, 30), false},
      {"Thursday 20:30", Beijing(2024, 5, 9, 20, 30), false},
      {"listed holiday, a Monday", Beijing(2024, 6, 10, 20, 30), true},
      {"listed holiday before 20:00", Beijing(2024, 6, 10, 12, 0), false},
      {"a fixed-date holiday the 2024 list leaves out", Beijing(2024, 10, 2, 20, 30), false},
      {"fixed-date holiday of an unlisted year", Beijing(2025, 10, 2, 20, 30), true},
      {"Thursday 20:30 UTC is Friday 04:30 in Beijing", Beijing(2024, 5, 10, 4, 30), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(InPlayTime(settings, test.time), test.inPlayTime);
  }
}

TEST(PlayTimeTest, HolidaysOfAYear) {
  const ServerSettings settings = TestSettings();
  EXPECT_EQ(HolidaysOf(settings, 2024), TestHolidays2024());
  const auto fixed = HolidaysOf(settings, 2025);
  // Without a list, a year gets 13 fixed dates, from 1 January through 7 October.
  ASSERT_EQ(fixed.size(), 13u);
  EXPECT_EQ(fixed.front(), "2025-01-01");
  EXPECT_EQ(fixed[1], "2025-05-01");
  EXPECT_EQ(fixed.back(), "2025-10-07");
}

TEST(PlayTimeTest, AdultsMayAlwaysPlayMinorsInThePlayTimeUnverifiedNever) {
  const ServerSettings settings = TestSettings();
  Account adult;
  adult.idNumber = IdentityNumberBornOn(2006, 5, 6);
  Account minor;
  minor.idNumber = IdentityNumberBornOn(2006, 5, 7);
  const Account unverified;
  const TimePoint outside = Beijing(2024, 5, 6, 10);
  const TimePoint inside = Beijing(2024, 5, 10, 20, 30);

  const RealNameStatus adultNow = RealNameStatusOf(adult, settings, outside);
  EXPECT_TRUE(adultNow.verified);
  EXPECT_EQ(adultNow.age, 18);
  EXPECT_TRUE(adultNow.canPlay);
  const RealNameStatus minorNow = RealNameStatusOf(minor, settings, outside);
  EXPECT_EQ(minorNow.age, 17);
  EXPECT_FALSE(minorNow.canPlay);
  EXPECT_TRUE(RealNameStatusOf(minor, settings, inside).canPlay);
  // A default account has no identity number, so it is unverified, aged 0 and never allowed to
  // play.
  const RealNameStatus nobody = RealNameStatusOf(unverified, settings, inside);
  EXPECT_FALSE(nobody.verified);
  EXPECT_EQ(nobody.age, 0);
  EXPECT_FALSE(nobody.canPlay);
}

TEST(PaymentRulesTest, MinorsPayWithinTheLimitsOfTheirAge) {
  struct Case {
    const char* what;
    bool verified;
    int age;
    int64_t price;
    int64_t paidThisMonth;
    int expected;
  };
  // 0 allows, 7100 means unverified and 7200 means over a limit. Under 8 nothing passes. From 8 to
  // 15 the limits are 5000 a payment and 20000 a month including it (5000 after 15000 passes,
  // after 15001 it does not). At 16 and 17 the single limit is 10000, and 17 is held to 40000 a
  // month.
  const Case cases[] = {
      {"unverified", false, 0, 600, 0, 7100},
      {"adult, any amount", true, 18, 1000000, 1000000, 0},
      {"under 8", true, 7, 100, 0, 7200},
      {"8, at the single limit", true, 8, 5000, 0, 0},
      {"8, over the single limit", true, 8, 5001, 0, 7200},
      {"15, up to the monthly limit", true, 15, 5000, 15000, 0},
      {"15, over the monthly limit", true, 15, 5000, 15001, 7200},
      {"16, at the single limit", true, 16, 10000, 0, 0},
      {"17, over the single limit", true, 17, 10001, 0, 7200},
      {"17, up to the monthly limit", true, 17, 10000, 30000, 0},
      {"17, over the monthly limit", true, 17, 10000, 30001, 7200},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(PaymentRefusal({test.verified, test.age, true}, test.price, test.paidThisMonth), test.expected);
  }
}

TEST(CaptchaImageTest, EveryCharacterOfTheFontReadsBack) {
  const std::string all(FontCharacters());
  // Walks the font in chunks of six, the last possibly shorter, so every character is rendered and
  // read at least once.
  for (size_t start = 0; start < all.size(); start += 6) {
    const std::string text = all.substr(start, 6);
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadCaptcha(RenderCaptchaPng(text, 262, 80), text.size()), text);
  }
}

TEST(CaptchaImageTest, SizesAreClampedAndTheTextStillFits) {
  struct Case {
    int width, height;
    int expectedWidth, expectedHeight;
  };
  // Out-of-range sizes are clamped: 5000x1 becomes 800x20 and 1x5000 becomes 40x400, and four
  // characters must still read back at both extremes.
  for (const Case& test : {Case{262, 80, 262, 80}, Case{5000, 1, 800, 20}, Case{1, 5000, 40, 400}}) {
    SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
    const std::string png = RenderCaptchaPng("K7MP", test.width, test.height);
    const DecodedPicture picture = DecodePng(png);
    EXPECT_EQ(picture.width, test.expectedWidth);
    EXPECT_EQ(picture.height, test.expectedHeight);
    EXPECT_EQ(ReadCaptcha(png, 4), "K7MP");
  }
}

}  // namespace
}  // namespace orrin::accountserver::test
