/*
 * Builds the account-API fixture: one AccountServer per suite with a settable clock and cheap
 * settings, an HTTPS client, and the server's public key fetched once for Encrypt. Call is the
 * path every helper takes: envelope fields, then the endpoint's fields, the token as the
 * authorization header, and the answer folded into an ApiReply. Records persist across the tests
 * of a suite, so NewName and NewPhone draw from one process-wide counter to stay unique.
 */
#include "ApiTestSupport.h"

#include "net/ErrorCodeTable.h"
#include "net/RsaCrypto.h"

#include <atomic>
#include <cstdio>

namespace orrin::accountserver::test {
namespace {

// A low round count keeps the many password hashes these tests make quick.
constexpr int kCheapIterations = 1000;

// Shared by NewName and NewPhone, so no value is handed out twice between them; atomic so
// concurrent callers still get distinct numbers.
std::atomic<int> g_counter{0};

// Built both for the server and for Settings(), so tests read the same values the server was
// given.
ServerSettings MakeSettings() {
  ServerSettings settings;
  settings.passwordIterations = kCheapIterations;
  settings.holidays[2024] = TestHolidays2024();
  return settings;
}

// Each of the 17 digits is multiplied by the weight at its position; the sum modulo 11 indexes the
// 11-character table. Expects exactly 17 ASCII digits.
char CheckCharacter(const std::string& first17) {
  static constexpr int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (size_t i = 0; i < first17.size(); ++i) sum += (first17[i] - '0') * kWeights[i];
  return "10X98765432"[sum % 11];
}

}  // namespace

TimePoint Beijing(int year, unsigned month, unsigned day, int hour, int minute) {
  const std::chrono::sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
  // Subtracting 8 hours turns the UTC+8 wall time into UTC: Beijing(2024, 5, 6, 10) is 02:00 UTC
  // that day, and hour 0 steps back to 16:00 UTC on 5 May.
  return TimePoint(date) + std::chrono::hours(hour - 8) + std::chrono::minutes(minute);
}

std::vector<std::string> TestHolidays2024() { return {"2024-05-01", "2024-06-10", "2024-10-01"}; }

std::string IdentityNumberBornOn(int year, unsigned month, unsigned day) {
  char first17[18];
  // A four-digit year gives exactly 17 digits (6 + 4 + 2 + 2 + 3), which with the terminator fills
  // the 18-byte buffer.
  std::snprintf(first17, sizeof first17, "110105%04d%02u%02u123", year, month, day);
  return first17 + std::string(1, CheckCharacter(first17));
}

std::unique_ptr<TempDir> AccountApiTest::s_dataDir;
std::shared_ptr<SettableServerClock> AccountApiTest::s_clock;
std::unique_ptr<AccountServer> AccountApiTest::s_server;
std::unique_ptr<httplib::SSLClient> AccountApiTest::s_client;
std::string AccountApiTest::s_serverKey;

// Order matters: the server needs its folder and clock, the client needs the port Start chose, and
// the key fetch needs the client. A failed ASSERT returns early and leaves later members null,
// which SetUp then reports.
void AccountApiTest::SetUpTestSuite() {
  s_dataDir = std::make_unique<TempDir>();
  s_clock = std::make_shared<SettableServerClock>(kStart);
  ServerConfig config{s_dataDir->Path().string()};
  config.settings = MakeSettings();
  config.clock = s_clock;
  config.testEndpoints = true;
  s_server = std::make_unique<AccountServer>(std::move(config));
  ASSERT_TRUE(s_server->Start());
  s_client = VerifyingClient(*s_server);
  s_serverKey = Call("/account/negotiate").data["pubkey"].asString();
  ASSERT_FALSE(s_serverKey.empty());
}

// Reverse of set-up, so the folder goes only after the server using it.
void AccountApiTest::TearDownTestSuite() {
  s_client.reset();
  s_server.reset();
  s_clock.reset();
  s_dataDir.reset();
}

void AccountApiTest::SetUp() {
  ASSERT_NE(s_server, nullptr);
  // Only the clock goes back, undoing any Advance of an earlier test; records stay.
  s_clock->Set(kStart);
}

const ServerSettings& AccountApiTest::Settings() {
  static const ServerSettings settings = MakeSettings();
  return settings;
}

ApiReply AccountApiTest::Call(const std::string& path, const FieldList& fields, const std::string& token) {
  FieldList all = EnvelopeFields();
  all.insert(all.end(), fields.begin(), fields.end());
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("authorization", token);
  ApiReply reply;
  const auto result = PostForm(*s_client, path, all, headers);
  // Without an answer the reply keeps status 0, errno -1, null data and no token; the test is
  // marked failed but carries on.
  if (!result) {
    ADD_FAILURE() << path << ": no answer";
    return reply;
  }
  reply.status = result->status;
  reply.token = result->get_header_value("authorization");
  const Json::Value root = ParseJson(result->body);
  if (root.isObject() && root["errno"].isInt()) reply.errnoValue = root["errno"].asInt();
  if (root.isObject()) reply.data = root["data"];
  // Checked on every answer, so a code missing from the client's table fails whichever test
  // called.
  EXPECT_TRUE(net::FindErrorCodeText(reply.errnoValue).has_value())
      << path << " answered errno " << reply.errnoValue << ", which the client's table does not hold";
  return reply;
}

std::string AccountApiTest::Encrypt(const std::string& password) { return net::EncryptPassword(s_serverKey, password); }

std::string AccountApiTest::NewName() { return "user" + std::to_string(100000 + g_counter++); }

std::string AccountApiTest::NewPhone() { return "139" + std::to_string(10000000 + g_counter++); }

std::string AccountApiTest::Register(const std::string& name, const std::string& password) {
  const ApiReply reply = Call("/account/register", {{"username", name}, {"password", Encrypt(password)}});
  EXPECT_EQ(reply.errnoValue, 0) << "registering " << name;
  return reply.token;
}

std::string AccountApiTest::RegisterVisitor() {
  const ApiReply reply = Call("/account/visitor");
  EXPECT_EQ(reply.errnoValue, 0);
  return reply.token;
}

std::string AccountApiTest::RegisterVerified(int age, const std::string& name) {
  const std::string token = Register(name, kTestPassword);
  const auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(Clock().Now() + std::chrono::hours(8)));
  // Born on this month and day `age` years ago, the account turns exactly that age today, which
  // the reply's age is checked against.
  const int birthYear = static_cast<int>(today.year()) - age;
  const ApiReply reply = Call("/account/realname",
                              {{"truename", "张三"},
                               {"idcard", IdentityNumberBornOn(birthYear, static_cast<unsigned>(today.month()),
                                                               static_cast<unsigned>(today.day()))}},
                              token);
  EXPECT_EQ(reply.errnoValue, 0);
  EXPECT_EQ(reply.data["age"].asInt(), age);
  return token;
}

std::string AccountApiTest::LastCode(const std::string& address) {
  const auto messages = Server().Outbox();
  // Newest first, so a later code for the same address wins.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->address == address) return it->code;
  }
  return {};
}

}  // namespace orrin::accountserver::test
