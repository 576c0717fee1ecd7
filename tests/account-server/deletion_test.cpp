// Account deletion: scheduled with a grace period, visible in the user object, cancellable, and
// final once the period has passed.

#include "ApiTestSupport.h"

namespace orrin::accountserver::test {
namespace {

// Every account in this file shares this password, so Login can reach any name that Register
// created with it.
constexpr const char* kPassword = "secret12";

class DeletionTest : public AccountApiTest {
 protected:
  static ApiReply Login(const std::string& name) {
    return Call("/account/login", {{"username", name}, {"password", Encrypt(kPassword)}});
  }
};

TEST_F(DeletionTest, DeletionTakesEffectWhenTheGracePeriodEnds) {
  const std::string name = NewName();
  const std::string token = Register(name, kPassword);
  // The deadline is computed from kStart, so it is right only while nothing before this line has
  // moved the test clock.
  const int64_t deadline = UnixSeconds(kStart + Settings().deletionGracePeriod);

  const ApiReply scheduled = Call("/account/delete", {}, token);
  ASSERT_EQ(scheduled.errnoValue, 0);
  EXPECT_EQ(scheduled.data["delete_timestamp"].asInt64(), deadline);
  // An hour later, a repeated request still reports the original deadline instead of pushing it
  // back by an hour.
  Clock().Advance(std::chrono::hours(1));
  EXPECT_EQ(Call("/account/delete", {}, token).data["delete_timestamp"].asInt64(), deadline)
      << "asking again keeps the first date";

  // This moves the clock to one second before the deadline, when a login must still work and must
  // report the pending date.
  Clock().Set(TimePoint(std::chrono::seconds(deadline - 1)));
  const ApiReply lastLogin = Login(name);
  ASSERT_EQ(lastLogin.errnoValue, 0) << "the account still logs in during the grace period";
  EXPECT_EQ(lastLogin.data["delete_timestamp"].asInt64(), deadline);

  // At the deadline second itself the deletion is final: the old token gives 3100, a login gives
  // 3000, and the name can be registered again.
  Clock().Advance(std::chrono::seconds(1));
  EXPECT_EQ(Call("/account/info", {}, lastLogin.token).errnoValue, 3100);
  EXPECT_EQ(Login(name).errnoValue, 3000);
  EXPECT_FALSE(Register(name, kPassword).empty()) << "the name is free again";
}

TEST_F(DeletionTest, CancelledDeletionKeepsTheAccount) {
  const std::string name = NewName();
  const std::string token = Register(name, kPassword);
  ASSERT_EQ(Call("/account/delete", {}, token).errnoValue, 0);
  const ApiReply cancelled = Call("/account/unDelete", {}, token);
  ASSERT_EQ(cancelled.errnoValue, 0);
  // After unDelete, delete_timestamp reads 0 again, which means no deletion is pending.
  EXPECT_EQ(Call("/account/info", {}, token).data["delete_timestamp"], 0);

  // A full day past the grace period, the login still works, so the cancelled schedule left
  // nothing behind.
  Clock().Advance(Settings().deletionGracePeriod + std::chrono::days(1));
  EXPECT_EQ(Login(name).errnoValue, 0);
}

TEST_F(DeletionTest, BothNeedTheToken) {
  // Both calls are refused with 3100 when no token is sent.
  EXPECT_EQ(Call("/account/delete").errnoValue, 3100);
  EXPECT_EQ(Call("/account/unDelete").errnoValue, 3100);
}

}  // namespace
}  // namespace orrin::accountserver::test
