// Registration, login, visitors, the user object, tokens and their expiry, attaching a name and
// password to an account, and changing the password.

#include "ApiTestSupport.h"

#include <regex>

namespace orrin::accountserver::test {
namespace {

// Letters and digits, eight long: inside the limits the refusal cases probe from both sides.
constexpr const char* kPassword = "secret12";

// A fixture class of its own, so this suite gets its own server and data folder from
// SetUpTestSuite.
class AccountTest : public AccountApiTest {};

// The fields a fresh account shows: bind is 1 exactly when the username is non-empty, every other
// bind flag is 0, and the account is not verified, so it may not play.
void ExpectUserObject(const Json::Value& user, const std::string& username, int isRegister) {
  EXPECT_TRUE(user["user_id"].isString()) << user;
  EXPECT_FALSE(user["user_id"].asString().empty());
  EXPECT_EQ(user["is_register"], isRegister);
  EXPECT_EQ(user["username"], username);
  EXPECT_EQ(user["bind"], username.empty() ? 0 : 1);
  for (const char* flag : {"bind_qq", "bind_weixin", "bind_phone"}) EXPECT_EQ(user[flag], 0) << flag;
  EXPECT_EQ(user["user_email"], "");
  EXPECT_EQ(user["delete_timestamp"], 0);
  EXPECT_EQ(user["realname_info"]["is_verified"], false);
  EXPECT_EQ(user["realname_info"]["age"], 0);
  EXPECT_EQ(user["realname_info"]["anti_addiction"]["can_play"], false);
  EXPECT_FALSE(user.isMember("anti_addiction")) << "the verdict lies inside realname_info";
}

TEST_F(AccountTest, RegisteredAccountLogsInAndReadsItsRecord) {
  const std::string name = NewName();
  const ApiReply registered = Call("/account/register", {{"username", name}, {"password", Encrypt(kPassword)}});
  ASSERT_EQ(registered.errnoValue, 0);
  // A token is 64 lower-case hex characters.
  EXPECT_TRUE(std::regex_match(registered.token, std::regex("[0-9a-f]{64}"))) << registered.token;
  ExpectUserObject(registered.data, name, 1);

  const ApiReply login = Call("/account/login", {{"username", name}, {"password", Encrypt(kPassword)}});
  ASSERT_EQ(login.errnoValue, 0);
  ExpectUserObject(login.data, name, 0);
  EXPECT_EQ(login.data["user_id"], registered.data["user_id"]);
  // Both tokens stay valid side by side, as the loop below shows.
  EXPECT_NE(login.token, registered.token) << "every login hands out a token of its own";

  for (const std::string& token : {registered.token, login.token}) {
    const ApiReply info = Call("/account/info", {}, token);
    ASSERT_EQ(info.errnoValue, 0);
    ExpectUserObject(info.data, name, 0);
    EXPECT_TRUE(info.token.empty()) << "only logins hand out tokens";
  }
}

TEST_F(AccountTest, RegistrationRefusals) {
  const std::string taken = NewName();
  // Registered first so the "name taken" case has an existing name to collide with.
  static_cast<void>(Register(taken, kPassword));
  struct Case {
    const char* what;
    std::string name;
    // Not run through Encrypt, so the clear and malformed cases reach the server as written.
    std::string password;  // sent as it is
    int expected;
  };
  const Case cases[] = {
      {"e-mail address as name", "someone@example.com", Encrypt(kPassword), 3500},
      {"name too short", "abc12", Encrypt(kPassword), 3511},
      {"name too long", std::string(21, 'a'), Encrypt(kPassword), 3511},
      {"name with underscore", "abc_123", Encrypt(kPassword), 3511},
      {"password too short", NewName(), Encrypt("ab1"), 4001},
      {"password too long", NewName(), Encrypt(std::string(21, 'a')), 4001},
      {"password in the clear", NewName(), kPassword, 4001},
      {"password not Base64 of whole blocks", NewName(), "QUJD", 4001},
      {"name taken", taken, Encrypt(kPassword), 3200},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ApiReply reply = Call("/account/register", {{"username", test.name}, {"password", test.password}});
    EXPECT_EQ(reply.errnoValue, test.expected);
    EXPECT_TRUE(reply.token.empty());
    EXPECT_TRUE(reply.data.isNull());
  }
  // A request with no password field at all is refused with 1000.
  EXPECT_EQ(Call("/account/register", {{"username", NewName()}}).errnoValue, 1000);
}

TEST_F(AccountTest, LoginRefusals) {
  const std::string name = NewName();
  static_cast<void>(Register(name, kPassword));
  struct Case {
    const char* what;
    std::string name;
    std::string password;
    int expected;
  };
  // An unknown name answers 3000, apart from the 4000 of a wrong password for a known name.
  const Case cases[] = {
      {"unknown account", NewName(), Encrypt(kPassword), 3000},
      {"wrong password", name, Encrypt("secret13"), 4000},
      {"password in the clear", name, kPassword, 4001},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ApiReply reply = Call("/account/login", {{"username", test.name}, {"password", test.password}});
    EXPECT_EQ(reply.errnoValue, test.expected);
    EXPECT_TRUE(reply.token.empty());
  }
}

TEST_F(AccountTest, VisitorIsANewAccountWithoutName) {
  const ApiReply first = Call("/account/visitor");
  const ApiReply second = Call("/account/visitor");
  ASSERT_EQ(first.errnoValue, 0);
  ASSERT_EQ(second.errnoValue, 0);
  ExpectUserObject(first.data, "", 1);
  // Each call makes a new account rather than reusing the device's.
  EXPECT_NE(first.data["user_id"], second.data["user_id"]);
  EXPECT_EQ(Call("/account/info", {}, first.token).data["user_id"], first.data["user_id"]);
}

TEST_F(AccountTest, TokenRules) {
  const std::string token = RegisterVisitor();
  struct Case {
    const char* what;
    std::string header;
    int expected;
  };
  const Case cases[] = {
      {"no token", "", 3100},
      {"unknown token", std::string(64, 'a'), 3100},
      {"the token", token, 0},
      {"the token as the QQ login builds it", "Bearer " + token, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(Call("/account/info", {}, test.header).errnoValue, test.expected);
  }
}

TEST_F(AccountTest, TokenExpiresAfterItsLifetimeUnlessHeartbeatsKeepItAlive) {
  const auto lifetime = Settings().tokenLifetime;
  const std::string idle = RegisterVisitor();
  const std::string beating = RegisterVisitor();

  // With lifetime L, both tokens are L - 1 s old here; the heartbeat renews only `beating`.
  Clock().Advance(lifetime - std::chrono::seconds(1));
  EXPECT_EQ(Call("/account/info", {}, idle).errnoValue, 0);
  EXPECT_EQ(Call("/sdk/heartbeat", {}, beating).errnoValue, 0);

  Clock().Advance(std::chrono::seconds(1));
  // Now `idle` is exactly L old and refused, so reaching the lifetime already counts as expired;
  // `beating` is 1 s past its heartbeat.
  EXPECT_EQ(Call("/account/info", {}, idle).errnoValue, 3100);
  EXPECT_EQ(Call("/sdk/heartbeat", {}, idle).errnoValue, 3100);
  EXPECT_EQ(Call("/account/info", {}, beating).errnoValue, 0);

  Clock().Advance(lifetime);
  // Another L with no heartbeat leaves `beating` at least a full lifetime past its last one, so it
  // expires too.
  EXPECT_EQ(Call("/sdk/heartbeat", {}, beating).errnoValue, 3100);
}

TEST_F(AccountTest, VisitorGetsANameAndPasswordOnce) {
  const std::string visitor = RegisterVisitor();
  const std::string taken = NewName();
  static_cast<void>(Register(taken, kPassword));
  const std::string name = NewName();

  // The refusals come first, while the visitor is still unbound, so each tests only its own rule.
  EXPECT_EQ(Call("/account/bind", {{"account_name", taken}, {"password", Encrypt(kPassword)}}, visitor).errnoValue,
            3200);
  EXPECT_EQ(Call("/account/bind", {{"account_name", "a@b.cn"}, {"password", Encrypt(kPassword)}}, visitor).errnoValue,
            3500);
  EXPECT_EQ(Call("/account/bind", {{"account_name", name}, {"password", Encrypt(kPassword)}}, "").errnoValue, 3100);

  const ApiReply bound = Call("/account/bind", {{"account_name", name}, {"password", Encrypt(kPassword)}}, visitor);
  ASSERT_EQ(bound.errnoValue, 0);
  EXPECT_EQ(bound.data["bind"], 1);
  EXPECT_EQ(bound.data["username"], name);
  const ApiReply login = Call("/account/login", {{"username", name}, {"password", Encrypt(kPassword)}});
  ASSERT_EQ(login.errnoValue, 0);
  EXPECT_EQ(login.data["user_id"], bound.data["user_id"]);

  // A second bind on the same account is refused with 2400 even with a fresh name.
  EXPECT_EQ(Call("/account/bind", {{"account_name", NewName()}, {"password", Encrypt(kPassword)}}, visitor).errnoValue,
            2400);
}

TEST_F(AccountTest, ChangePassword) {
  const std::string name = NewName();
  const std::string token = Register(name, kPassword);
  struct Case {
    const char* what;
    std::string token;
    std::string oldPassword;
    std::string newPassword;
    int expected;
  };
  // The first case uses a visitor, which has no password to change.
  const Case refusals[] = {
      {"no password to change", RegisterVisitor(), Encrypt(kPassword), Encrypt("other123"), 4200},
      {"wrong old password", token, Encrypt("wrong123"), Encrypt("other123"), 4000},
      {"same password", token, Encrypt(kPassword), Encrypt(kPassword), 4100},
      {"new password too short", token, Encrypt(kPassword), Encrypt("a1"), 4001},
      {"no token", "", Encrypt(kPassword), Encrypt("other123"), 3100},
  };
  for (const Case& test : refusals) {
    SCOPED_TRACE(test.what);
    const ApiReply reply = Call("/account/ChangePassword",
                                {{"old_password", test.oldPassword}, {"new_password", test.newPassword}}, test.token);
    EXPECT_EQ(reply.errnoValue, test.expected);
    EXPECT_TRUE(reply.token.empty());
  }

  const ApiReply changed = Call("/account/ChangePassword",
                                {{"old_password", Encrypt(kPassword)}, {"new_password", Encrypt("other123")}}, token);
  ASSERT_EQ(changed.errnoValue, 0);
  // A successful change hands out a new token, which the next line shows is usable.
  EXPECT_FALSE(changed.token.empty());
  EXPECT_EQ(Call("/account/info", {}, changed.token).errnoValue, 0);
  // After the change only the new password logs in.
  EXPECT_EQ(Call("/account/login", {{"username", name}, {"password", Encrypt(kPassword)}}).errnoValue, 4000);
  EXPECT_EQ(Call("/account/login", {{"username", name}, {"password", Encrypt("other123")}}).errnoValue, 0);
}

}  // namespace
}  // namespace orrin::accountserver::test
