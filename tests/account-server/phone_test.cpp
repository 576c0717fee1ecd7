// Phone login: SMS codes in the outbox, login and binding with them, and the picture captcha that
// repeated requests run into, fetched and answered the way the SDK's phone window does.

#include "ApiTestSupport.h"
#include "CaptchaReader.h"

#include <regex>

namespace orrin::accountserver::test {
namespace {

// Exercises the phone login endpoints through the shared API fixture: SendCode and SmsLogin wrap
// the two calls, FreshCode pairs a send with a read of the outbox, and FetchPicture follows a
// captcha address as the SDK's window does. Each test takes new phones from NewPhone, so per-phone
// counts such as the captcha threshold start at zero. Time moves only through Clock().Advance, so
// expiry and the captcha window pass without waiting.
class PhoneTest : public AccountApiTest {
 protected:
  static ApiReply SendCode(const std::string& phone, const std::string& key = "", const std::string& answer = "") {
    // The captcha fields are always sent, and they are empty when no captcha is being answered;
    // leaving them out altogether gets errno 1000 instead.
    return Call("/third/sendsmscode", {{"phone", phone}, {"captcha_key", key}, {"captcha_code", answer}});
  }
  static ApiReply SmsLogin(const std::string& phone, const std::string& code, const std::string& bind = "0",
                           const std::string& token = "") {
    // bind "0" logs in, "1" attaches the phone to the account of the given token, and any other
    // value is refused with 8400.
    return Call("/third/smsLogin",
                {{"phone", phone}, {"code", code}, {"captcha_key", ""}, {"captcha_code", ""}, {"bind", bind}}, token);
  }
  // A fresh code for the phone (the test fails when none is sent).
  static std::string FreshCode(const std::string& phone) {
    EXPECT_EQ(SendCode(phone).errnoValue, 0);
    return LastCode(phone);
  }
  // The picture at the captcha address as the SDK fetches it: the size appended, then the platform.
  static httplib::Result FetchPicture(const std::string& captchaUrl) {
    // The request path is the address minus the base URL plus this suffix, for example
    // "/third/captcha?key=k&width=262&height=80&platform=guanwang".
    const std::string url = captchaUrl + "&width=262&height=80&platform=guanwang";
    EXPECT_EQ(url.rfind(Server().BaseUrl(), 0), 0u) << url;
    return VerifyingClient(Server())->Get(url.substr(Server().BaseUrl().size()));
  }
};

// The key as the phone window takes it: after "?key=" (or "&key=") up to the next "&".
std::string CaptchaKeyOf(std::string url) {
  // Appending the size first puts a "&" after the key even when the key ends the address, so
  // "…?key=abc" yields "abc"; an address without a key parameter yields an empty string.
  url += "&width=262&height=80";
  size_t start = url.find("?key=");
  if (start == std::string::npos) start = url.find("&key=");
  if (start == std::string::npos) return {};
  start += 5;
  const size_t end = url.find('&', start);
  return end == std::string::npos ? std::string() : url.substr(start, end - start);
}

TEST_F(PhoneTest, SmsCodeLogsInAndCreatesTheAccountOnce) {
  const std::string phone = NewPhone();
  ASSERT_EQ(SendCode(phone).errnoValue, 0);
  const auto messages = Server().Outbox();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().channel, "sms");
  EXPECT_EQ(messages.back().address, phone);
  EXPECT_EQ(messages.back().purpose, "login");
  // The code is six digits and is stamped kStart, since the clock has not moved yet.
  EXPECT_TRUE(std::regex_match(messages.back().code, std::regex("[0-9]{6}")));
  EXPECT_EQ(messages.back().sentAt, kStart);

  const ApiReply first = SmsLogin(phone, messages.back().code);
  ASSERT_EQ(first.errnoValue, 0);
  EXPECT_FALSE(first.token.empty());
  // A first login registers the account with the phone already bound.
  EXPECT_EQ(first.data["is_register"], 1);
  EXPECT_EQ(first.data["bind_phone"], 1);
  EXPECT_EQ(first.data["bind"], 0);
  // A used code gets the same errno as a wrong one.
  EXPECT_EQ(SmsLogin(phone, messages.back().code).errnoValue, 4000) << "a code is used up by its login";

  const ApiReply second = SmsLogin(phone, FreshCode(phone));
  ASSERT_EQ(second.errnoValue, 0);
  EXPECT_EQ(second.data["is_register"], 0);
  EXPECT_EQ(second.data["user_id"], first.data["user_id"]);
}

TEST_F(PhoneTest, SmsCodeRefusals) {
  const std::string phone = NewPhone();
  const std::string code = FreshCode(phone);
  // Chosen so it surely differs from the real code: "000001" if the code happens to be "000000".
  const std::string wrong = code == "000000" ? "000001" : "000000";
  EXPECT_EQ(SmsLogin(phone, wrong).errnoValue, 4000);
  EXPECT_EQ(SmsLogin(NewPhone(), code).errnoValue, 4000) << "another phone's code";
  EXPECT_EQ(SmsLogin(phone, code, "2").errnoValue, 8400);
  EXPECT_EQ(SmsLogin("123", code).errnoValue, 8400);
  EXPECT_EQ(SendCode("1391234567").errnoValue, 8400) << "ten digits";
  EXPECT_EQ(SendCode("23912345678").errnoValue, 8400) << "not a mobile number";
  EXPECT_EQ(Call("/third/sendsmscode", {{"phone", phone}}).errnoValue, 1000);

  // Advancing by exactly the lifetime already expires the code.
  Clock().Advance(Settings().codeLifetime);
  EXPECT_EQ(SmsLogin(phone, code).errnoValue, 4000) << "expired";
}

TEST_F(PhoneTest, WrongTriesUseUpACode) {
  const std::string phone = NewPhone();
  const std::string code = FreshCode(phone);
  const std::string wrong = code == "000000" ? "000001" : "000000";
  // After codeAttempts wrong tries, even the right code is refused.
  for (int i = 0; i < Settings().codeAttempts; ++i) EXPECT_EQ(SmsLogin(phone, wrong).errnoValue, 4000);
  EXPECT_EQ(SmsLogin(phone, code).errnoValue, 4000);
}

TEST_F(PhoneTest, RepeatedRequestsNeedAPictureCaptchaThatAPersonCanRead) {
  const std::string phone = NewPhone();
  // The first smsCodesBeforeCaptcha sends pass, and the next one demands a captcha.
  for (int i = 0; i < Settings().smsCodesBeforeCaptcha; ++i) ASSERT_EQ(SendCode(phone).errnoValue, 0);
  const size_t codesSent = Server().Outbox().size();

  const ApiReply demand = SendCode(phone);
  ASSERT_EQ(demand.errnoValue, 8100);
  const std::string url = demand.data["captcha_url"].asString();
  EXPECT_EQ(url.rfind(Server().BaseUrl() + "/third/captcha?key=", 0), 0u) << url;
  const std::string key = CaptchaKeyOf(url);
  ASSERT_FALSE(key.empty()) << url;
  EXPECT_EQ(Server().Outbox().size(), codesSent) << "no code without the captcha";

  const auto firstPicture = FetchPicture(url);
  ASSERT_TRUE(firstPicture);
  ASSERT_EQ(firstPicture->status, 200);
  EXPECT_EQ(firstPicture->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(DecodePng(firstPicture->body).width, 262);
  // Asking for another picture (the window's "change picture") draws a new text for the same key.
  const auto picture = FetchPicture(url);
  ASSERT_TRUE(picture);
  // A result of any length other than four means the picture could not be read.
  const std::string answer = ReadCaptcha(picture->body, 4);
  ASSERT_EQ(answer.size(), 4u) << "the picture must be readable";

  const std::string wrong = answer == "AAAA" ? "CCCC" : "AAAA";
  EXPECT_EQ(SendCode(phone, key, wrong).errnoValue, 8200);
  // An unknown key is answered like a missing captcha, with a new one.
  EXPECT_EQ(SendCode(phone, "unknown-key", answer).errnoValue, 8100) << "an unknown key gets a new captcha";
  std::string lowerCase = answer;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Answers match regardless of case, so the lower-cased text is accepted and exactly one more
  // code is sent.
  EXPECT_EQ(SendCode(phone, key, lowerCase).errnoValue, 0);
  EXPECT_EQ(Server().Outbox().size(), codesSent + 1);
  EXPECT_EQ(SendCode(phone, key, answer).errnoValue, 8100) << "a captcha is used up";
  // The picture of a used captcha is no longer served.
  EXPECT_EQ(FetchPicture(url)->status, 404);

  // The requirement lasts smsCaptchaWindow and applies only to the phone that hit it.
  Clock().Advance(Settings().smsCaptchaWindow);
  EXPECT_EQ(SendCode(phone).errnoValue, 0) << "the window has passed";
  EXPECT_EQ(SendCode(NewPhone()).errnoValue, 0) << "other phones are not affected";
}

TEST_F(PhoneTest, BindAttachesThePhoneToTheCallersAccount) {
  const std::string visitor = RegisterVisitor();
  const std::string phone = NewPhone();
  const std::string code = FreshCode(phone);
  EXPECT_EQ(SmsLogin(phone, code, "1").errnoValue, 3100);

  const ApiReply bound = SmsLogin(phone, code, "1", visitor);
  ASSERT_EQ(bound.errnoValue, 0);
  EXPECT_EQ(bound.data["bind_phone"], 1);
  EXPECT_TRUE(bound.token.empty()) << "binding is no login";
  EXPECT_EQ(SmsLogin(phone, FreshCode(phone)).data["user_id"], bound.data["user_id"])
      << "the phone now logs in to the visitor's account";

  // Bindings are refused before the code is looked at.
  const std::string other = RegisterVisitor();
  // The phone already belongs to the visitor, so another caller gets 2300 even with a made-up
  // code.
  EXPECT_EQ(SmsLogin(phone, "000000", "1", other).errnoValue, 2300);
  const std::string secondPhone = NewPhone();
  const std::string secondCode = FreshCode(secondPhone);
  // The visitor already has a phone, so binding a second one gets 2400.
  EXPECT_EQ(SmsLogin(secondPhone, secondCode, "1", visitor).errnoValue, 2400);
  EXPECT_EQ(SmsLogin(secondPhone, secondCode, "1", other).errnoValue, 0) << "a refused binding keeps the code";
}

}  // namespace
}  // namespace orrin::accountserver::test
