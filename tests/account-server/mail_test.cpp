// E-mail codes: binding an address to an account, and resetting a forgotten password through the
// bound address; the codes' refusals (wrong, expired, too many tries).

#include "ApiTestSupport.h"

namespace orrin::accountserver::test {
namespace {

// The password both for registering the account whose address is bound and for the login that must
// fail once the reset has replaced it.
constexpr const char* kPassword = "secret12";

// Each helper is a static call to one mail endpoint with its form fields; the token defaults to
// empty, which the refusal cases use for calls made without a login.
class MailTest : public AccountApiTest {
 protected:
  static std::string NewEmail() { return NewName() + "@example.com"; }
  static ApiReply SendMailCode(const std::string& email, const std::string& type, const std::string& token = "") {
    return Call("/account/sendMailCode", {{"email", email}, {"type", type}}, token);
  }
  static ApiReply BindMail(const std::string& email, const std::string& code, const std::string& token) {
    return Call("/account/bindMail", {{"email", email}, {"code", code}}, token);
  }
  static ApiReply VerifyCode(const std::string& email, const std::string& code) {
    // The type is always "forget", so this checks reset codes only; binding codes are checked by
    // bindMail itself.
    return Call("/account/verifyMailCode", {{"email", email}, {"code", code}, {"type", "forget"}});
  }
  static ApiReply SetPassword(const std::string& email, const std::string& code, const std::string& name,
                              const std::string& password) {
    // The new password goes through Encrypt like every other password field; its length is judged
    // by the server (4001 for "short").
    return Call("/account/setPassword",
                {{"email", email}, {"code", code}, {"account_name", name}, {"password", Encrypt(password)}});
  }
  // A failing ASSERT here returns only from this helper, so the calling test goes on with the
  // address unbound and fails at a later check.
  static void BindEmail(const std::string& email, const std::string& token) {
    ASSERT_EQ(SendMailCode(email, "bind", token).errnoValue, 0);
    ASSERT_EQ(BindMail(email, LastCode(email), token).errnoValue, 0);
  }
  // Any code but the one given: "000000", or "000001" when the real code happens to be "000000",
  // so the wrong code can never match by chance.
  static std::string WrongCode(const std::string& code) { return code == "000000" ? "000001" : "000000"; }
};

TEST_F(MailTest, AddressIsBoundWithTheCodeSentToIt) {
  const std::string token = RegisterVisitor();
  const std::string email = NewEmail();
  ASSERT_EQ(SendMailCode(email, "bind", token).errnoValue, 0);
  // The last outbox entry is the message this request produced, so its code is the one that binds.
  const OutboxMessage sent = Server().Outbox().back();
  EXPECT_EQ(sent.channel, "email");
  EXPECT_EQ(sent.address, email);
  EXPECT_EQ(sent.purpose, "bind");

  EXPECT_EQ(BindMail(email, WrongCode(sent.code), token).errnoValue, 3610);
  // The right code with another account's token is refused like a wrong code: 3610 in both cases.
  EXPECT_EQ(BindMail(email, sent.code, RegisterVisitor()).errnoValue, 3610) << "the code is the requester's";
  const ApiReply bound = BindMail(email, sent.code, token);
  ASSERT_EQ(bound.errnoValue, 0);
  EXPECT_EQ(bound.data["user_email"], email);
  EXPECT_EQ(Call("/account/info", {}, token).data["user_email"], email);

  // Once bound, asking again for the same address gives 3620 for its own account and 3630 for any
  // other account.
  EXPECT_EQ(SendMailCode(email, "bind", token).errnoValue, 3620);
  EXPECT_EQ(SendMailCode(email, "bind", RegisterVisitor()).errnoValue, 3630);
}

TEST_F(MailTest, CodeRequestRefusals) {
  const std::string token = RegisterVisitor();
  struct Case {
    const char* what;
    std::string email;
    std::string type;
    std::string token;
    int expected;
  };
  // Binding needs a login (3100 without one), but a reset request does not; 3600 covers each
  // malformed address, 8400 an unknown type and 3000 a reset for an address no account has bound.
  const Case cases[] = {
      {"binding without token", NewEmail(), "bind", "", 3100},
      {"no address", "not-an-address", "bind", token, 3600},
      {"no domain", "someone@", "forget", "", 3600},
      {"blank inside", "some one@example.com", "bind", token, 3600},
      {"unknown type", NewEmail(), "login", token, 8400},
      {"reset for an address no account has", NewEmail(), "forget", "", 3000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(SendMailCode(test.email, test.type, test.token).errnoValue, test.expected);
  }
  // Leaving the type field out gives 1000, unlike the 8400 for a type that is present but unknown.
  EXPECT_EQ(Call("/account/sendMailCode", {{"email", NewEmail()}}, token).errnoValue, 1000);
}

TEST_F(MailTest, ForgottenPasswordIsResetThroughTheBoundAddress) {
  const std::string name = NewName();
  const std::string email = NewEmail();
  BindEmail(email, Register(name, kPassword));

  ASSERT_EQ(SendMailCode(email, "forget").errnoValue, 0);
  EXPECT_EQ(Server().Outbox().back().purpose, "forget");
  const std::string code = LastCode(email);
  EXPECT_EQ(VerifyCode(email, WrongCode(code)).errnoValue, 3610);
  EXPECT_EQ(VerifyCode(email, code).errnoValue, 0);
  EXPECT_EQ(VerifyCode(email, code).errnoValue, 0) << "checking does not use the code up";
  EXPECT_EQ(SetPassword(email, code, NewName(), "newpass123").errnoValue, 3000) << "not the address's account";
  // Neither refused setPassword call uses the code up: the same code still resets the password on
  // the next call.
  EXPECT_EQ(SetPassword(email, code, name, "short").errnoValue, 4001);

  const ApiReply reset = SetPassword(email, code, name, "newpass123");
  ASSERT_EQ(reset.errnoValue, 0);
  // The reset answer carries a token that is already logged in as the account.
  EXPECT_EQ(Call("/account/info", {}, reset.token).data["username"], name) << "a reset logs in";
  EXPECT_EQ(SetPassword(email, code, name, "other12345").errnoValue, 3610) << "the code is used up";
  EXPECT_EQ(Call("/account/login", {{"username", name}, {"password", Encrypt(kPassword)}}).errnoValue, 4000);
  EXPECT_EQ(Call("/account/login", {{"username", name}, {"password", Encrypt("newpass123")}}).errnoValue, 0);
}

TEST_F(MailTest, AccountWithoutNameResetsWithAnEmptyAccountName) {
  const std::string email = NewEmail();
  const std::string visitor = RegisterVisitor();
  BindEmail(email, visitor);
  ASSERT_EQ(SendMailCode(email, "forget").errnoValue, 0);
  // The visitor has no account name, so an empty account_name is what matches it; both tokens must
  // resolve to the same user_id.
  const ApiReply reset = SetPassword(email, LastCode(email), "", "newpass123");
  ASSERT_EQ(reset.errnoValue, 0);
  EXPECT_EQ(Call("/account/info", {}, reset.token).data["user_id"], Call("/account/info", {}, visitor).data["user_id"]);
}

TEST_F(MailTest, CodesExpireAndSurviveOnlyAFewWrongTries) {
  const std::string email = NewEmail();
  BindEmail(email, RegisterVisitor());

  ASSERT_EQ(SendMailCode(email, "forget").errnoValue, 0);
  const std::string code = LastCode(email);
  // Exactly codeAttempts wrong tries, after which even the right code is refused with 3612.
  for (int i = 0; i < Settings().codeAttempts; ++i) EXPECT_EQ(VerifyCode(email, WrongCode(code)).errnoValue, 3610);
  EXPECT_EQ(VerifyCode(email, code).errnoValue, 3612);

  ASSERT_EQ(SendMailCode(email, "forget").errnoValue, 0);
  const std::string fresh = LastCode(email);
  EXPECT_EQ(VerifyCode(email, fresh).errnoValue, 0) << "a new code starts afresh";
  // A fresh code aged exactly codeLifetime is already refused with 3611.
  Clock().Advance(Settings().codeLifetime);
  EXPECT_EQ(VerifyCode(email, fresh).errnoValue, 3611);
}

}  // namespace
}  // namespace orrin::accountserver::test
