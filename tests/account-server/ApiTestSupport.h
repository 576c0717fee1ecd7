#pragma once

// The account API as the SDK speaks it: one server per test suite with a settable clock, cheap
// password hashes and a fixed holiday list; calls with the envelope fields, the endpoint's own
// fields and the token header; passwords encrypted with the client's own EncryptPassword. Every
// answer's errno is checked against the client's error-code table.

#include "ServerClock.h"
#include "ServerTestSupport.h"

#include <json/writer.h>  // prints Json::Value in failure messages

#include <chrono>
#include <memory>
#include <string>

namespace orrin::accountserver::test {

inline constexpr const char* kTestPassword = "abc123";

struct ApiReply {
  int status = 0;
  int errnoValue = -1;  // -1: no JSON errno
  Json::Value data;     // null when the answer has none
  std::string token;    // the "authorization" header of the answer, empty when none
};

// A moment of Beijing time (UTC+8), the server's local time in these tests.
[[nodiscard]] TimePoint Beijing(int year, unsigned month, unsigned day, int hour = 0, int minute = 0);

// The holidays the test server knows for 2024 (other years have the fixed-date ones).
[[nodiscard]] std::vector<std::string> TestHolidays2024();

class AccountApiTest : public ::testing::Test {
 protected:
  // A Monday, 10:00 Beijing time: outside the play time of minors.
  static inline const TimePoint kStart = Beijing(2024, 5, 6, 10);

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;  // the clock back at kStart

  [[nodiscard]] static AccountServer& Server() { return *s_server; }
  [[nodiscard]] static SettableServerClock& Clock() { return *s_clock; }
  [[nodiscard]] static const ServerSettings& Settings();

  // POSTs the envelope fields and then fields to path, with "authorization: <token>" when a token
  // is given.
  static ApiReply Call(const std::string& path, const FieldList& fields = {}, const std::string& token = "");
  // The password encrypted as the SDK sends it, with the key from /account/negotiate.
  [[nodiscard]] static std::string Encrypt(const std::string& password);
  // An account name no other test of the process uses.
  [[nodiscard]] static std::string NewName();
  // A phone number no other test of the process uses.
  [[nodiscard]] static std::string NewPhone();
  // The token of a new account registered with that name and password (the test fails otherwise).
  [[nodiscard]] static std::string Register(const std::string& name, const std::string& password);
  [[nodiscard]] static std::string RegisterVisitor();
  // A verified account of the given age today (its identity number made up to fit), registered
  // with the name and kTestPassword; its token.
  [[nodiscard]] static std::string RegisterVerified(int age, const std::string& name = NewName());
  // The last code the outbox holds for the address; empty when none.
  [[nodiscard]] static std::string LastCode(const std::string& address);

 private:
  static std::unique_ptr<TempDir> s_dataDir;
  static std::shared_ptr<SettableServerClock> s_clock;
  static std::unique_ptr<AccountServer> s_server;
  static std::unique_ptr<httplib::SSLClient> s_client;
  static std::string s_serverKey;
};

// A plausible identity number (valid check character) for that birth date.
[[nodiscard]] std::string IdentityNumberBornOn(int year, unsigned month, unsigned day);

}  // namespace orrin::accountserver::test
