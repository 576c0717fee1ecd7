// Real-name verification and the rules for minors as the API answers them: the age and verdict in
// the user object, the play-time question of the heartbeat and the holiday list of the calendar.

#include "ApiTestSupport.h"

namespace orrin::accountserver::test {
namespace {

class ComplianceTest : public AccountApiTest {
 protected:
  // Makes a fresh /account/info request on every call, so the verdict and age it returns follow
  // the test clock as it stands at that moment.
  static Json::Value RealNameInfo(const std::string& token) {
    return Call("/account/info", {}, token).data["realname_info"];
  }
};

// Each case breaks a single rule of /account/realname and is checked by its errno alone: 3100
// without a token, 1000 for an empty name, and 7000 for every malformed or future identity number.
TEST_F(ComplianceTest, RealNameRefusals) {
  const std::string token = RegisterVisitor();
  struct Case {
    const char* what;
    std::string token;
    std::string name;
    std::string number;
    int expected;
  };
  const Case cases[] = {
      {"no token", "", "张三", IdentityNumberBornOn(1990, 1, 1), 3100},
      {"empty name", token, "", IdentityNumberBornOn(1990, 1, 1), 1000},
      {"wrong check character", token, "张三", "110105194912310021", 7000},
      {"too short", token, "张三", "11010519491231", 7000},
      {"born in the future", token, "张三", IdentityNumberBornOn(2025, 1, 1), 7000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(Call("/account/realname", {{"truename", test.name}, {"idcard", test.number}}, test.token).errnoValue,
              test.expected);
  }
  // None of the refused attempts may have marked the account as verified.
  EXPECT_EQ(Call("/account/info", {}, token).data["realname_info"]["is_verified"], false);
}

TEST_F(ComplianceTest, VerifiedAdultMayPlayAnyTime) {
  const std::string token = RegisterVisitor();
  const ApiReply verified =
      Call("/account/realname", {{"truename", "李四"}, {"idcard", IdentityNumberBornOn(1994, 1, 15)}}, token);
  ASSERT_EQ(verified.errnoValue, 0);
  // With the fixture's clock, a birth date of 1994-01-15 gives an age of 30.
  EXPECT_EQ(verified.data["age"], 30);

  const Json::Value info = Call("/account/info", {}, token).data["realname_info"];
  EXPECT_EQ(info["is_verified"], true);
  EXPECT_EQ(info["age"], 30);
  EXPECT_EQ(info["anti_addiction"]["can_play"], true);

  // A second verification with another identity still answers errno 0, but the reply keeps the
  // first identity's age of 30 rather than the 14 or so that the 2010 birth date would give.
  const ApiReply again =
      Call("/account/realname", {{"truename", "王五"}, {"idcard", IdentityNumberBornOn(2010, 1, 1)}}, token);
  EXPECT_EQ(again.errnoValue, 0);
  EXPECT_EQ(again.data["age"], 30) << "the first identity stays";
}

TEST_F(ComplianceTest, MinorMayPlayOnlyInThePlayTime) {
  const std::string token = RegisterVerified(15);
  struct Case {
    const char* what;
    TimePoint now;
    bool canPlay;
  };
  // 2024-05-06 is a Monday and 2024-05-10 a Friday: a 15-year-old may play on Friday at 20:30 but
  // not at 21:00, and not on a weekday morning.
  const Case cases[] = {
      {"Monday 10:00", Beijing(2024, 5, 6, 10), false},
      {"Friday 20:30", Beijing(2024, 5, 10, 20, 30), true},
      {"Friday 21:00", Beijing(2024, 5, 10, 21), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The server reads this clock, so the same token is asked again at each case's moment.
    Clock().Set(test.now);
    EXPECT_EQ(RealNameInfo(token)["anti_addiction"]["can_play"], test.canPlay);
  }
}

TEST_F(ComplianceTest, MinorComesOfAgeAtBeijingMidnightOfTheEighteenthBirthday) {
  const std::string token = RegisterVisitor();
  ASSERT_EQ(
      Call("/account/realname", {{"truename", "赵六"}, {"idcard", IdentityNumberBornOn(2006, 5, 7)}}, token).errnoValue,
      0);
  // Born 2006-05-07, the user is 17 at the fixture's start time and may not play then.
  EXPECT_EQ(RealNameInfo(token)["age"], 17);
  EXPECT_EQ(RealNameInfo(token)["anti_addiction"]["can_play"], false);
  // One minute before Beijing midnight of 2024-05-07 the age is still 17; at midnight it turns 18
  // and play is allowed at once.
  Clock().Set(Beijing(2024, 5, 6, 23, 59));
  EXPECT_EQ(RealNameInfo(token)["age"], 17);
  Clock().Set(Beijing(2024, 5, 7, 0, 0));
  EXPECT_EQ(RealNameInfo(token)["age"], 18);
  EXPECT_EQ(RealNameInfo(token)["anti_addiction"]["can_play"], true);
}

TEST_F(ComplianceTest, InTimeRangeAnswersThePlayTimeOfMinors) {
  const std::string name = NewName();
  static_cast<void>(RegisterVerified(15, name));
  struct Case {
    const char* what;
    TimePoint now;
    bool expected;
  };
  const Case cases[] = {
      {"Monday 10:00", Beijing(2024, 5, 6, 10), false},
      {"Friday 20:30", Beijing(2024, 5, 10, 20, 30), true},
      {"Friday 21:00", Beijing(2024, 5, 10, 21), false},
      {"holiday Monday 20:30", Beijing(2024, 6, 10, 20, 30), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Clock().Set(test.now);
    // A fresh login after every clock change, so each token is issued at the case's own time.
    const std::string token = Call("/account/login", {{"username", name}, {"password", Encrypt(kTestPassword)}}).token;
    const ApiReply reply = Call("/sdk/inTimeRange", {{"year", "2024"}}, token);
    ASSERT_EQ(reply.errnoValue, 0);
    EXPECT_EQ(reply.data["in_time_range"], test.expected);
  }
  const std::string token = Call("/account/login", {{"username", name}, {"password", Encrypt(kTestPassword)}}).token;
  // The year is required (1000 when it is missing), must be numeric (8400), and the call needs a
  // token (3100).
  EXPECT_EQ(Call("/sdk/inTimeRange", {}, token).errnoValue, 1000);
  EXPECT_EQ(Call("/sdk/inTimeRange", {{"year", "20x4"}}, token).errnoValue, 8400);
  EXPECT_EQ(Call("/sdk/inTimeRange", {{"year", "2024"}}).errnoValue, 3100);
}

// This endpoint answers without a token; for 2024 the list must equal TestHolidays2024() in the
// same order.
TEST_F(ComplianceTest, HolidaysOfTheRequestedYearWithoutToken) {
  const ApiReply listed = Call("/sdk/holidays", {{"year", "2024"}});
  ASSERT_EQ(listed.errnoValue, 0);
  Json::Value expected(Json::arrayValue);
  for (const auto& date : TestHolidays2024()) expected.append(date);
  EXPECT_EQ(listed.data["holidays"], expected);

  // A year beyond the test data still gets a list: 13 dates, the first of them 2030-01-01.
  const ApiReply fixed = Call("/sdk/holidays", {{"year", "2030"}});
  ASSERT_EQ(fixed.errnoValue, 0);
  ASSERT_EQ(fixed.data["holidays"].size(), 13u);
  EXPECT_EQ(fixed.data["holidays"][0], "2030-01-01");

  // A non-numeric year gives 8400 and a missing year gives 1000, the same codes as
  // /sdk/inTimeRange uses.
  EXPECT_EQ(Call("/sdk/holidays", {{"year", "next"}}).errnoValue, 8400);
  EXPECT_EQ(Call("/sdk/holidays").errnoValue, 1000);
}

}  // namespace
}  // namespace orrin::accountserver::test
