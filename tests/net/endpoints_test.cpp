// Every account, compliance and payment call of the API client against the account server: what
// the server received (path, own fields in order, token header), and what the client stored,
// reported and logged for a scripted answer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "session/SessionApi.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"

namespace orrin::net {
namespace {

using accountserver::RecordedRequest;
using test::AccountServerTest;
using test::ScopedLogCapture;
using Fields = std::vector<std::pair<std::string, std::string>>;

// This is the header line the session holds after ResetSession. A case that expects it afterwards
// shows the call left the stored token alone.
constexpr const char* kStoredToken = "authorization: stored-token";
// Its bind flags mix 1 and 0 and its deletion time is nonzero. The can_play verdict sits inside
// realname_info here, unlike the case that puts it beside the record.
constexpr const char* kUserObject =
    R"({"user_id":"u-1","is_register":1,"user_email":"a@b.cn","username":"玩家","bind":1,"bind_qq":0,)"
    R"("bind_weixin":1,"bind_phone":0,"delete_timestamp":1900000000,)"
    R"("realname_info":{"is_verified":true,"age":30,"anti_addiction":{"can_play":true}}})";

// Example: Answer(0) gives {"errno":0}, and Answer(8100, "{...}") gives
// {"errno":8100,"data":{...}}. An empty data string leaves the "data" key out.
std::string Answer(int errnoValue, const std::string& data = "") {
  return "{\"errno\":" + std::to_string(errnoValue) + (data.empty() ? "" : ",\"data\":" + data) + "}";
}

session::CSessionMgr& Session() { return session::CSessionMgr::Instance(); }

class EndpointsTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    // Each test starts with the API client pointed at the fixture's server. The transport-failure
    // test calls Init again with another base URL.
    ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", Server().BaseUrl(), ""));
    // Stats events go to sink_, so each case can read the event name its call reported.
    stats::StaticWrapper::Instance().SetSink(&sink_);
    Session().AttachHost(&listener_);
    // The token cache file lives in a temporary directory. The fault test compares it byte for
    // byte and lists that directory.
    Session().SetSettingsPath(base::Utf8ToWide(settings_.File("Config.ini")));
    ResetSession();
  }
  void TearDown() override {
    stats::StaticWrapper::Instance().SetSink(nullptr);
    Session().AttachHost(nullptr);
    // The sink and listener are members of this fixture, so they are detached before the fixture
    // is torn down.
    Session().ResetUserData();
    AccountServerTest::TearDown();
  }

  // Every case starts from the same session: an empty user, the token "stored-token" and a
  // deletion time of 77. The value 77 is a marker showing whether a call rewrote the user record.
  static void ResetSession() {
    Session().ResetUserData();
    Session().UpdateToken("stored-token");
    Session().EditUser([&](net::UserInfo& user) { user.delete_timestamp = 77; });
  }

  // Scans newest first and skips "/stats" requests, so a stats request sent around the call cannot
  // hide the call's own request.
  RecordedRequest LastApiRequest() const {
    const auto requests = Server().Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path != "/stats") return *it;
    }
    // With no API request recorded, an empty record comes back, so the path check fails instead of
    // reading past the list.
    return {};
  }

  // A reference to the process-wide client, which SetUp initializes again for every test.
  CGameApi& api_ = CGameApi::Instance();
  orrin::test::RecordingSink sink_;
  test::RecordingListener listener_;
  test::TempDir settings_;
};

// The endpoint's own log lines: the token cache writes its own.
std::vector<std::string> EndpointLines(const ScopedLogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Messages()) {
    // Lines written by the token cache start with "UpdateToken:" and are dropped, so only the
    // endpoint's own lines are compared.
    if (!line.starts_with("UpdateToken:")) lines.push_back(line);
  }
  return lines;
}

// The fields after the seven common ones and "local_time".
Fields OwnFields(const RecordedRequest& request) {
  // With 8 or fewer fields the call sent none of its own. Example: register sends 10 fields, and
  // the last two, username and password, are returned.
  return request.formFields.size() > 8 ? Fields(request.formFields.begin() + 8, request.formFields.end()) : Fields{};
}

std::optional<std::string> TokenHeader(const RecordedRequest& request) {
  for (const auto& [name, value] : request.headers) {
    // The first authorization header wins. Returning nullopt instead of an empty string tells "no
    // header" apart from an empty token.
    if (name == "authorization") return value;
  }
  return std::nullopt;
}

// One row per scripted exchange: the call, the path and own fields the server must see, whether
// the stored token is sent, the answer with its headers, the after-state check, the event and the
// log lines.
struct EndpointCase {
  const char* name;
  // The call writes the answer's errno into its second argument and returns whether the exchange
  // completed, which is true even for a refusing errno.
  std::function<bool(session::SessionApi&, int32_t&)> call;
  const char* path;
  Fields ownFields;
  bool sendsToken;
  std::string answer;
  Fields answerHeaders;
  std::function<void()> check;  // what the session or the caller holds afterwards
  std::string event;            // empty: no event
  std::vector<std::string> log;
};

// These are globals because the rows are a static table whose lambdas capture nothing. The test
// loop resets them to sentinel values before each row.
std::string g_captchaUrl;
std::vector<std::string> g_holidays;
bool g_inRange = false;
std::string g_productName, g_productPrice, g_paymentUrl;

const EndpointCase kCases[] = {
    {"register",
     [](session::SessionApi& a, int32_t& e) { return a.NormalRegister(e, "alice1", "ENC"); },
     "/account/register",
     {{"username", "alice1"}, {"password", "ENC"}},
     false,
     Answer(0, kUserObject),
     {{"authorization", "new-token"}},
     [] {
       EXPECT_EQ(Session().TokenLine(), "authorization: new-token");
       EXPECT_EQ(Session().User().user_id, "u-1");
       // The answer carries 1900000000, yet the marker 77 left by ResetSession survives.
       EXPECT_EQ(Session().User().delete_timestamp, 77) << "registration does not read the deletion time";
     },
     "API_NormalRegister/Success",
     {"NormalRegister success: userId=u-1"}},
    {"register refused still stores the token",
     [](session::SessionApi& a, int32_t& e) { return a.NormalRegister(e, "a", "b"); },
     "/account/register",
     {{"username", "a"}, {"password", "b"}},
     false,
     Answer(3200),
     {{"authorization", "t-3200"}},
     [] {
       // The token header is stored even though errno is 3200, while the user record stays empty.
       EXPECT_EQ(Session().TokenLine(), "authorization: t-3200");
       EXPECT_EQ(Session().User().user_id, "");
     },
     "API_NormalRegister/3200",
     {"NormalRegister failed: errno=3200"}},
    {"visitor",
     [](session::SessionApi& a, int32_t& e) { return a.VisitorRegister(e); },
     "/account/visitor",
     {},
     false,
     Answer(0, kUserObject),
     {{"authorization", "visitor-token"}},
     [] {
       EXPECT_EQ(Session().TokenLine(), "authorization: visitor-token");
       // Unlike registration, the visitor call reads the deletion time from the user object.
       EXPECT_EQ(Session().User().delete_timestamp, 1900000000);
     },
     "API_VisitorRegister/Success",
     {"VisitorRegister success: userId=u-1"}},
    {"login",
     [](session::SessionApi& a, int32_t& e) { return a.NormalLogin(e, "alice1", "ENC"); },
     "/account/login",
     {{"username", "alice1"}, {"password", "ENC"}},
     false,
     Answer(0, kUserObject),
     {{"authorization", "login-token"}},
     [] {
       const auto& u = Session().User();
       EXPECT_EQ(Session().TokenLine(), "authorization: login-token");
       // The flags given as 1 in kUserObject read as true, and those given as 0 read as false.
       EXPECT_TRUE(u.is_verified && u.can_play && u.is_register && u.bind && u.bind_weixin);
       EXPECT_FALSE(u.bind_qq || u.bind_phone);
       EXPECT_EQ(u.age, 30);
       EXPECT_EQ(u.username, "玩家");
       EXPECT_EQ(u.user_email, "a@b.cn");
     },
     "API_NormalLogin/Success",
     {"NormalLogin success: userId=u-1, age=30, canPlay=true"}},
    {"login refused stores no token",
     [](session::SessionApi& a, int32_t& e) { return a.NormalLogin(e, "alice1", "ENC"); },
     "/account/login",
     {{"username", "alice1"}, {"password", "ENC"}},
     false,
     Answer(4000),
     {{"authorization", "not-this"}},
     [] { EXPECT_EQ(Session().TokenLine(), kStoredToken); },
     "API_NormalLogin/4000",
     {"NormalLogin failed: errno=4000"}},
    {"login with the verdict beside the real-name record",
     [](session::SessionApi& a, int32_t& e) { return a.NormalLogin(e, "x", "y"); },
     "/account/login",
     {{"username", "x"}, {"password", "y"}},
     false,
     Answer(0, R"({"user_id":12345,"realname_info":{"is_verified":true,"age":30},"anti_addiction":{"can_play":true}})"),
     {},
     [] {
       // The user id arrives as the number 12345 and reads as an empty string, not as its digits.
       EXPECT_EQ(Session().User().user_id, "") << "a numeric user id reads empty";
       EXPECT_TRUE(Session().User().is_verified);
       // Here the verdict sits beside realname_info rather than inside it, so can_play reads
       // false.
       EXPECT_FALSE(Session().User().can_play);
       // The marker 77 becomes 0 because login overwrites the whole record, and fields absent from
       // the answer take their defaults.
       EXPECT_EQ(Session().User().delete_timestamp, 0) << "every field is written";
     },
     "API_NormalLogin/Success",
     {"NormalLogin success: userId=, age=30, canPlay=false"}},
    {"sms code asks for a captcha",
     [](session::SessionApi& a, int32_t& e) { return a.PhoneCode(e, g_captchaUrl, "13800000000", "k", "c"); },
     "/third/sendsmscode",
     {{"phone", "13800000000"}, {"captcha_key", "k"}, {"captcha_code", "c"}},
     false,
     Answer(8100, R"({"captcha_url":"https://x/captcha?key=K1"})"),
     {},
     [] { EXPECT_EQ(g_captchaUrl, "https://x/captcha?key=K1"); },
     "API_PhoneCode/8100",
     {}},
    {"sms code sent",
     [](session::SessionApi& a, int32_t& e) { return a.PhoneCode(e, g_captchaUrl, "13800000000", "", ""); },
     "/third/sendsmscode",
     {{"phone", "13800000000"}, {"captcha_key", ""}, {"captcha_code", ""}},
     false,
     Answer(0, R"({"captcha_url":"https://x/other"})"),
     {},
     [] { EXPECT_EQ(g_captchaUrl, "unchanged"); },
     "API_PhoneCode/Success",
     {}},
    {"phone bind",
     [](session::SessionApi& a, int32_t& e) { return a.PhoneLogin(e, "13800000000", "1234", "", "", "1"); },
     "/third/smsLogin",
     {{"phone", "13800000000"}, {"code", "1234"}, {"captcha_key", ""}, {"captcha_code", ""}, {"bind", "1"}},
     true,
     Answer(0, kUserObject),
     {{"authorization", "not-this"}},
     [] {
       // With bind "1" the stored token is sent and the answer's header is ignored.
       EXPECT_EQ(Session().TokenLine(), kStoredToken) << "binding captures no token";
       EXPECT_TRUE(Session().User().bind_phone);
       EXPECT_EQ(Session().User().user_id, "") << "binding reads no user object";
     },
     "API_PhoneLogin/Success",
     {"PhoneLogin success: userId=, bind=1"}},
    {"phone login",
     [](session::SessionApi& a, int32_t& e) { return a.PhoneLogin(e, "13800000000", "1234", "", "", "0"); },
     "/third/smsLogin",
     {{"phone", "13800000000"}, {"code", "1234"}, {"captcha_key", ""}, {"captcha_code", ""}, {"bind", "0"}},
     false,
     Answer(0, kUserObject),
     {{"authorization", "phone-token"}},
     [] {
       EXPECT_EQ(Session().TokenLine(), "authorization: phone-token");
       // kUserObject carries bind_phone 0, and reading the user object replaces the flag set by
       // the bind.
       EXPECT_FALSE(Session().User().bind_phone) << "the user object's flag overwrites the bind";
       EXPECT_EQ(Session().User().user_id, "u-1");
     },
     "API_PhoneLogin/Success",
     {"PhoneLogin success: userId=u-1, bind=0"}},
    {"real name with the age as text",
     [](session::SessionApi& a, int32_t& e) { return a.RealAuthentication(e, "张三", "110101200801011234"); },
     "/account/realname",
     {{"truename", "张三"}, {"idcard", "110101200801011234"}},
     true,
     Answer(0, R"({"age":"17"})"),
     {},
     [] {
       EXPECT_TRUE(Session().User().is_verified);
       // The age arrives as the text "17" and is stored as the number 17.
       EXPECT_EQ(Session().User().age, 17);
     },
     "API_RealAuthentication/Success",
     {"RealAuthentication success: age=17"}},
    {"account bind",
     [](session::SessionApi& a, int32_t& e) { return a.AccountBind(e, "alice1", "ENC"); },
     "/account/bind",
     {{"account_name", "alice1"}, {"password", "ENC"}},
     true,
     Answer(0),
     {},
     [] {},
     "API_AccountBind/Success",
     {}},
    {"account info",
     [](session::SessionApi& a, int32_t& e) { return a.GetUserInfo(e); },
     "/account/info",
     {},
     true,
     Answer(0, kUserObject),
     {},
     [] { EXPECT_EQ(Session().User().user_id, "u-1"); },
     "API_GetUserInfo/Success",
     {"GetUserInfo success: userId=u-1, verified=true, age=30"}},
    {"mail code to bind",
     [](session::SessionApi& a, int32_t& e) { return a.SendMailCode(e, "a@b.cn", "bind"); },
     "/account/sendMailCode",
     {{"email", "a@b.cn"}, {"type", "bind"}},
     true,
     Answer(0),
     {},
     [] {},
     "API_SendMailCode/Success",
     {}},
    {"mail code to recover",
     [](session::SessionApi& a, int32_t& e) { return a.SendMailCode(e, "a@b.cn", "forget"); },
     "/account/sendMailCode",
     {{"email", "a@b.cn"}, {"type", "forget"}},
     false,
     Answer(0),
     {},
     [] {},
     "API_SendMailCode/Success",
     {}},
    {"verify mail code",
     [](session::SessionApi& a, int32_t& e) { return a.VerifyMailCode(e, "a@b.cn", "123456"); },
     "/account/verifyMailCode",
     {{"email", "a@b.cn"}, {"code", "123456"}, {"type", "forget"}},
     false,
     Answer(0),
     {},
     [] {},
     "API_VerifyMailCode/Success",
     {}},
    {"set password",
     [](session::SessionApi& a, int32_t& e) { return a.SetPassword(e, "alice1", "ENC", "a@b.cn", "123456"); },
     "/account/setPassword",
     {{"email", "a@b.cn"}, {"code", "123456"}, {"account_name", "alice1"}, {"password", "ENC"}},
     false,
     Answer(0),
     {{"authorization", "reset-token"}},
     [] { EXPECT_EQ(Session().TokenLine(), "authorization: reset-token"); },
     "API_SetPassword/Success",
     {}},
    {"bind mail",
     [](session::SessionApi& a, int32_t& e) { return a.BindMail(e, "new@b.cn", "654321"); },
     "/account/bindMail",
     {{"email", "new@b.cn"}, {"code", "654321"}},
     true,
     Answer(0),
     {},
     [] { EXPECT_EQ(Session().User().user_email, "new@b.cn"); },
     "API_BindMail/Success",
     {}},
    {"change password",
     [](session::SessionApi& a, int32_t& e) { return a.ChangePassword(e, "OLD", "NEW"); },
     "/account/ChangePassword",
     {{"old_password", "OLD"}, {"new_password", "NEW"}},
     true,
     Answer(0),
     {{"authorization", "changed-token"}},
     [] { EXPECT_EQ(Session().TokenLine(), "authorization: changed-token"); },
     "API_ChangePassword/Success",
     {"ChangePassword success"}},
    {"delete",
     [](session::SessionApi& a, int32_t& e) { return a.DeleteAccount(e); },
     "/account/delete",
     {},
     true,
     Answer(0, R"({"delete_timestamp":1999999999})"),
     {},
     [] { EXPECT_EQ(Session().User().delete_timestamp, 1999999999); },
     "API_DeleteAccount/Success",
     {"DeleteAccount success: deleteTimestamp=1999999999"}},
    {"undelete",
     [](session::SessionApi& a, int32_t& e) { return a.UnDeleteAccount(e); },
     "/account/unDelete",
     {},
     true,
     Answer(0, R"({"delete_timestamp":5})"),
     {},
     [] { EXPECT_EQ(Session().User().delete_timestamp, 0); },
     "API_UnDeleteAccount/Success",
     {"UnDeleteAccount success"}},
    {"holidays",
     [](session::SessionApi& a, int32_t& e) { return a.Holidays(e, "2024", g_holidays); },
     "/sdk/holidays",
     {{"year", "2024"}},
     false,
     Answer(0, R"({"holidays":["2024-06-10",7,"2024-10-01"]})"),
     {},
     [] {
       // Entries are appended after the preset "x" rather than replacing it, and the non-string 7
       // becomes an empty entry.
       EXPECT_EQ(g_holidays, (std::vector<std::string>{"x", "2024-06-10", "", "2024-10-01"}));
     },
     "API_Holidays/Success",
     {}},
    {"no holidays",
     [](session::SessionApi& a, int32_t& e) { return a.Holidays(e, "2025", g_holidays); },
     "/sdk/holidays",
     {{"year", "2025"}},
     false,
     Answer(0, "{}"),
     {},
     [] { EXPECT_EQ(g_holidays, std::vector<std::string>{"x"}); },
     "API_Holidays/Success",
     {}},
    {"play time as a number",
     [](session::SessionApi& a, int32_t& e) { return a.IsInTimeRange(e, "2024", g_inRange); },
     "/sdk/inTimeRange",
     {{"year", "2024"}},
     true,
     Answer(0, R"({"in_time_range":1})"),
     {},
     [] { EXPECT_FALSE(g_inRange) << "only a JSON boolean counts"; },
     "",
     {}},
    {"play time allowed",
     [](session::SessionApi& a, int32_t& e) { return a.IsInTimeRange(e, "2024", g_inRange); },
     "/sdk/inTimeRange",
     {{"year", "2024"}},
     true,
     Answer(0, R"({"in_time_range":true})"),
     {},
     [] { EXPECT_TRUE(g_inRange); },
     "",
     {}},
    {"play time refused",
     [](session::SessionApi& a, int32_t& e) { return a.IsInTimeRange(e, "2024", g_inRange); },
     "/sdk/inTimeRange",
     {{"year", "2024"}},
     true,
     Answer(7100),
     {},
     [] { EXPECT_TRUE(g_inRange) << "outputs are written only on errno 0"; },
     "API_IsInTimeRange/7100",
     {}},
    {"heartbeat",
     [](session::SessionApi& a, int32_t& e) { return a.SendHeartBeat(e); },
     "/sdk/heartbeat",
     {},
     true,
     Answer(0),
     {},
     [] {},
     "",
     {}},
    {"pay sign with a numeric price",
     [](session::SessionApi& a, int32_t& e) {
       // The answer's product price is the number 6, which the caller receives as the text "6".
       return a.PaySDK(e, "o-1", "r-1", "勇者", "gold", g_productName, g_productPrice);
     },
     "/pay/sign",
     {{"cp_orderid", "o-1"}, {"role_id", "r-1"}, {"role_name", "勇者"}, {"product_id", "gold"}},
     true,
     Answer(0, R"({"product_name":"金币","product_price":6})"),
     {},
     [] {
       EXPECT_EQ(g_productName, "金币");
       EXPECT_EQ(g_productPrice, "6");
     },
     "API_PaySDK/Success",
     {"PaySDK success: orderId=o-1, productName=金币, price=6"}},
    {"wechat order expired",
     [](session::SessionApi& a, int32_t& e) {
       // Errno 6300 comes with a url, but the output keeps its "unchanged" sentinel.
       return a.PayWechat(e, "o-1", "r-1", "n", "gold", "native", g_paymentUrl);
     },
     "/order/weixin",
     {{"cp_orderid", "o-1"}, {"role_id", "r-1"}, {"role_name", "n"}, {"product_id", "gold"}, {"pay_source", "native"}},
     true,
     Answer(6300, R"({"url":"weixin://not-this"})"),
     {},
     [] { EXPECT_EQ(g_paymentUrl, "unchanged"); },
     "API_PayWechat/6300",
     {"PayWechat failed: orderId=o-1, errno=6300"}},
    {"alipay order",
     [](session::SessionApi& a, int32_t& e) { return a.PayAlipay(e, "o-2", "r-1", "n", "gold", "wap", g_paymentUrl); },
     "/order/alipay",
     {{"cp_orderid", "o-2"}, {"role_id", "r-1"}, {"role_name", "n"}, {"product_id", "gold"}, {"pay_source", "wap"}},
     true,
     Answer(0, R"({"url":"https://pay.example/qr"})"),
     {},
     [] { EXPECT_EQ(g_paymentUrl, "https://pay.example/qr"); },
     "API_PayAlipay/Success",
     {"PayAlipay success: orderId=o-2"}},
};

TEST_F(EndpointsTest, EachEndpointSendsItsFieldsAndReadsItsAnswer) {
  for (const EndpointCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Session, outputs and sink are reset before every row, so one row's writes cannot satisfy the
    // next row's checks.
    ResetSession();
    g_captchaUrl = g_paymentUrl = "unchanged";
    g_holidays = {"x"};
    g_inRange = true;
    g_productName = g_productPrice = "";
    // Discards events left by SetUp or the previous row.
    sink_.Take();
    ScopedLogCapture log;
    // Scripts the next answer, with its headers, for the request this row sends.
    Server().InjectBody(c.answer, c.answerHeaders);

    int32_t errnoValue = 1;
    // Asserted rather than expected: without a completed exchange the request, event and log
    // checks below would mean nothing.
    ASSERT_TRUE(c.call(session::SessionApi::Instance(), errnoValue));
    const RecordedRequest request = LastApiRequest();
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(OwnFields(request), c.ownFields);
    // Only rows marked sendsToken must carry the header, with the token ResetSession stored.
    EXPECT_EQ(TokenHeader(request), c.sendsToken ? std::optional<std::string>("stored-token") : std::nullopt);
    c.check();
    // A row with an empty event expects no event at all, not an empty one.
    EXPECT_EQ(sink_.Take(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    EXPECT_EQ(EndpointLines(log), c.log);
  }
}

TEST_F(EndpointsTest, ExpiredTokenNotifiesTheHostForTheWatchingEndpoints) {
  std::string text;
  std::vector<std::string> list;
  bool flag = false;
  // The watches flag says whether an answer with errno 3100 makes the session call the host's
  // OnTokenInvalid.
  const struct {
    const char* name;
    std::function<bool(session::SessionApi&, int32_t&)> call;
    bool watches;
  } cases[] = {
      {"login", [](session::SessionApi& a, int32_t& e) { return a.NormalLogin(e, "u", "p"); }, false},
      {"register", [](session::SessionApi& a, int32_t& e) { return a.NormalRegister(e, "u", "p"); }, false},
      {"phone login", [](session::SessionApi& a, int32_t& e) { return a.PhoneLogin(e, "1", "2", "", "", "0"); }, false},
      {"real name", [](session::SessionApi& a, int32_t& e) { return a.RealAuthentication(e, "n", "i"); }, true},
      {"account info", [](session::SessionApi& a, int32_t& e) { return a.GetUserInfo(e); }, true},
      {"recover mail", [&](session::SessionApi& a, int32_t& e) { return a.VerifyMailCode(e, "m", "c"); }, true},
      {"holidays (sends no token)", [&](session::SessionApi& a, int32_t& e) { return a.Holidays(e, "2024", list); },
       true},
      {"heartbeat", [](session::SessionApi& a, int32_t& e) { return a.SendHeartBeat(e); }, true},
      {"play time", [&](session::SessionApi& a, int32_t& e) { return a.IsInTimeRange(e, "2024", flag); }, true},
      {"pay", [&](session::SessionApi& a, int32_t& e) { return a.PayAlipay(e, "o", "r", "n", "p", "wap", text); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.Clear();
    // Every row's answer carries errno 3100.
    Server().InjectErrno(3100);
    int32_t errnoValue = 1;
    ASSERT_TRUE(c.call(session::SessionApi::Instance(), errnoValue));
    EXPECT_EQ(errnoValue, 3100);
    EXPECT_EQ(listener_.Calls(), c.watches ? std::vector<std::string>{"OnTokenInvalid()"} : std::vector<std::string>{});
    // The session keeps the stored token after the notice.
    EXPECT_EQ(Session().TokenLine(), kStoredToken) << "an expired token is not cleared";
  }
}

TEST_F(EndpointsTest, TransportFailuresLeaveThePresetAndReportIt) {
  ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", "https://127.0.0.1:1", ""));
  ScopedLogCapture log;
  int32_t errnoValue = 1;
  EXPECT_FALSE(session::SessionApi::Instance().SendHeartBeat(errnoValue));
  // The preset errno stays, because no answer came to overwrite it.
  EXPECT_EQ(errnoValue, 1);
  // The heartbeat reports NetFail with the curl code. Login and time-range report API_<name> with
  // the preset errno 1.
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"NetFail/7"}) << "connection refused";
  EXPECT_FALSE(session::SessionApi::Instance().NormalLogin(errnoValue, "u", "p"));
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"API_NormalLogin/1"});
  bool inRange = true;
  EXPECT_FALSE(session::SessionApi::Instance().IsInTimeRange(errnoValue, "2024", inRange));
  EXPECT_TRUE(inRange) << "outputs are written only on errno 0";
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"API_IsInTimeRange/1"});
  // Only the heartbeat and login log a network error. IsInTimeRange logs nothing.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"SendHeartBeat network error: curlCode=7",
                                                      "NormalLogin network error: curlCode=7"}));
}

// The bundled server's faults against the calls a game depends on: each ends in the failure the
// client gives for it (an answer that is no JSON envelope completes with the preset errno 1; an
// exchange that does not complete is a transport failure), and leaves the session as it was: the
// stored token, its cache file byte for byte, the user record and the call's outputs. A slow
// answer meets a time-out shortened for its row only (the other rows keep the usual one, so a slow
// build still completes them), and the call ends long before the answer would come.
TEST_F(EndpointsTest, ServerFaultsEndInTheirFailureAndLoseNothing) {
  using accountserver::Fault;
  using namespace std::chrono_literals;
  struct FaultRow {
    const char* name;
    Fault fault;
    std::chrono::milliseconds delay;
    int times;  // answers the fault applies to
    // Whether the call returns true. An answer that arrives whole but bad still completes, with
    // errno staying 1.
    bool completes;
  };
  // libcurl sends a request once more when its kept-alive connection is dropped before any answer,
  // so a server that drops connections drops the second attempt as well.
  const FaultRow faults[] = {
      {"500 page", Fault::ServerError500, 0ms, 1, true},
      {"body that is not JSON", Fault::NotJson, 0ms, 1, true},
      {"dropped connection", Fault::DropConnection, 0ms, 2, false},
      {"Content-Length longer than the body", Fault::WrongLength, 0ms, 1, false},
      {"answer slower than the time-out", Fault::SlowAnswer, 6000ms, 1, false},
  };
  // Sentinel outputs for the payment column. Every fault must leave them at "unchanged".
  std::string productName = "unchanged";
  std::string productPrice = "unchanged";
  struct CallColumn {
    const char* name;
    std::function<bool(session::SessionApi&, int32_t&)> call;
  };
  const CallColumn calls[] = {
      {"init", [](session::SessionApi& a, int32_t& e) { return a.SDKInit(e); }},
      {"login", [](session::SessionApi& a, int32_t& e) { return a.NormalLogin(e, "alice1", "ENC"); }},
      {"heartbeat", [](session::SessionApi& a, int32_t& e) { return a.SendHeartBeat(e); }},
      {"payment", [&](session::SessionApi& a,
                      int32_t& e) { return a.PaySDK(e, "o-1", "r-1", "n", "gold", productName, productPrice); }},
  };
  // The shortened time-out must be set on the client this thread's calls use.
  CHttpClient* transport = api_.ThreadClient();
  ASSERT_NE(transport, nullptr);
  // The usual limits are saved so each row can restore them and the end of the test can put them
  // back.
  const int connectLimit = transport->connectTimeoutMs();
  const int wholeLimit = transport->timeoutMs();
  constexpr auto kShortLimit = 1000ms;
  // A marker stats URL, checked after each call to show no fault changed it.
  Session().SetStatsUrl("https://stats.example/unchanged");
  const std::string cacheFile = settings_.File("Config.ini");
  // The cache's bytes before any fault. The file must not be empty, or comparing against it would
  // prove little.
  const std::string cached = test::ReadFile(cacheFile);
  ASSERT_FALSE(cached.empty());

  for (const FaultRow& f : faults) {
    for (const CallColumn& c : calls) {
      SCOPED_TRACE(std::string(f.name) + " x " + c.name);
      listener_.Clear();
      const bool slow = f.fault == Fault::SlowAnswer;
      // Only the slow row gets the 1000 ms whole-exchange limit. Every other row keeps the usual
      // one.
      transport->SetTimeoutLimits(connectLimit, slow ? static_cast<int>(kShortLimit.count()) : wholeLimit);
      // For the dropped connection, times is 2, so libcurl's repeated attempt is dropped as well.
      Server().InjectFault(f.fault, f.delay, f.times);
      int32_t errnoValue = 1;
      const auto started = std::chrono::steady_clock::now();

      EXPECT_EQ(c.call(session::SessionApi::Instance(), errnoValue), f.completes);
      // Clears any fault application left unused, such as the second drop when the fresh
      // connection sent no repeat, so the next call starts clean.
      Server().InjectFault(Fault::None);  // what a fresh connection left unused

      if (slow) {
        // With a 6000 ms delay the bound is 5000 ms. The 1000 ms limit ends the call well before
        // that.
        EXPECT_LT(std::chrono::steady_clock::now() - started, f.delay - 1000ms) << "no call waits for the slow answer";
      }
      // No fault writes an errno: completed or not, the preset 1 remains.
      EXPECT_EQ(errnoValue, 1);
      EXPECT_EQ(Session().TokenLine(), kStoredToken);
      EXPECT_EQ(test::ReadFile(cacheFile), cached) << "the token cache is untouched";
      EXPECT_EQ(Session().User().delete_timestamp, 77) << "the user record is untouched";
      EXPECT_EQ(Session().StatsUrl(), "https://stats.example/unchanged");
      EXPECT_EQ(productName, "unchanged");
      EXPECT_EQ(productPrice, "unchanged");
      EXPECT_EQ(listener_.Calls(), std::vector<std::string>{}) << "no fault reads as an expired token";
      std::vector<std::string> files;
      // Listing the directory catches a temporary file that a half-finished cache write would
      // leave beside Config.ini.
      for (const auto& entry : std::filesystem::directory_iterator(settings_.Path())) {
        files.push_back(entry.path().filename().string());
      }
      EXPECT_EQ(files, std::vector<std::string>{"Config.ini"}) << "no half-written file beside the cache";
    }
  }
  // Restores the usual limits so the follow-up call and later tests use them.
  transport->SetTimeoutLimits(connectLimit, wholeLimit);

  // The session goes on: the next ordinary call completes.
  int32_t errnoValue = 1;
  // The server answers normally again, and SDKInit completes with errno 0.
  EXPECT_TRUE(session::SessionApi::Instance().SDKInit(errnoValue));
  EXPECT_EQ(errnoValue, 0);
}

TEST_F(EndpointsTest, WebLoginAddressesCarryTheIdentityAndAreCut) {
  const std::string qq = api_.QQWebLoginUrl("0");
  EXPECT_TRUE(qq.starts_with(Server().BaseUrl() + "/third/qqWebLogin?bind=0&local_time=")) << qq;
  // The local time carries a blank and colons, which appear as %20 and %3A.
  EXPECT_NE(qq.find("%20"), std::string::npos) << "the blank of the local time is escaped";
  EXPECT_NE(qq.find("%3A"), std::string::npos) << "so are its colons";
  EXPECT_TRUE(
      qq.ends_with("&os_type=3&package_name=com.orrin.test&game_id=1001&server_id=1&region=cn&device_id=DEVICE"))
      << qq;
  // The web login address carries no platform field.
  EXPECT_EQ(qq.find("platform"), std::string::npos);
  EXPECT_TRUE(api_.WeChatWebLoginUrl("1").starts_with(Server().BaseUrl() + "/third/weixinWebLogin?bind=1&"));

  // A 300-character device id makes the address too long.
  ASSERT_TRUE(api_.Init("com.orrin.test", "1001", std::string(300, 'd'), Server().BaseUrl(), ""));
  const std::string cut = api_.QQWebLoginUrl("0");
  // The address is cut to 254 characters from its tail, so it ends inside the device id's run of
  // 'd'.
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_TRUE(cut.ends_with("ddd"));
}

}  // namespace
}  // namespace orrin::net
