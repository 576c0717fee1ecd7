// The account-server client: the request envelope, the answer envelope, the token line and the
// SDK init and key negotiation calls, against the account server on 127.0.0.1.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <regex>

#include "base/Text.h"
#include "net/Base64.h"
#include "net/CGameApi.h"
#include "net/TokenHeader.h"
#include "session/SessionApi.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"

namespace orrin::net {
namespace {

using accountserver::Fault;
using accountserver::RecordedRequest;
using orrin::test::AccountServerTest;
using orrin::test::ScopedLogCapture;

// The form field names in the order the request carried them, so a test can compare the whole
// sequence.
std::vector<std::string> Names(const RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.formFields) names.push_back(name);
  return names;
}

// Matches names exactly, case included; "<absent>" tells a missing header apart from one sent with
// an empty value.
std::string Header(const RecordedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

// The client, session and stats objects are process-wide singletons. SetUp configures them for
// every test, and TearDown detaches the listener and sink and clears the token and stats URL, so
// the next test inherits none of them.
class ApiClientTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", Server().BaseUrl(), ""));
    session_.AttachHost(&listener_);
    stats::StaticWrapper::Instance().SetSink(&sink_);
  }
  void TearDown() override {
    stats::StaticWrapper::Instance().SetSink(nullptr);
    session_.AttachHost(nullptr);
    session_.ResetUserData();
    session_.SetStatsUrl("");
    AccountServerTest::TearDown();
  }

  // Skips requests to "/stats", where event reports may land after the API call, and returns an
  // empty record when there is none.
  RecordedRequest LastApiRequest() const {
    const auto requests = Server().Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path != "/stats") return *it;
    }
    return {};
  }

  CGameApi& api_ = CGameApi::Instance();
  session::SessionApi& sapi_ = session::SessionApi::Instance();
  session::CSessionMgr& session_ = session::CSessionMgr::Instance();
  test::RecordingListener listener_;
  orrin::test::RecordingSink sink_;
};

TEST_F(ApiClientTest, RequestCarriesTheCommonFieldsInOrder) {
  int32_t errnoValue = 1;
  ASSERT_TRUE(sapi_.SDKInit(errnoValue));
  EXPECT_EQ(errnoValue, 0);
  const RecordedRequest request = LastApiRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/sdk/init");
  ASSERT_EQ(Names(request), (std::vector<std::string>{"os_type", "package_name", "game_id", "server_id", "region",
                                                      "device_id", "platform", "local_time"}));
  // Seven fixed values for the first seven names; local_time, at index 7, varies and is checked
  // only by its pattern.
  const std::vector<std::string> values = {"3", "com.orrin.test", "1001", "1", "cn", "DEVICE", "guanwang"};
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(request.formFields[i].second, values[i]) << request.formFields[i].first;
  }
  EXPECT_TRUE(std::regex_match(request.formFields[7].second, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << request.formFields[7].second;
  EXPECT_EQ(Header(request, "authorization"), "<absent>") << "the init call sends no token";
  EXPECT_EQ(session_.StatsUrl(), Server().BaseUrl() + "/stats");
  EXPECT_TRUE(sink_.Events().empty()) << "the init call reports no event";
}

TEST_F(ApiClientTest, PlatformIsReplacedOnlyByANonEmptyName) {
  const struct {
    const char* given;
    const char* sent;
  } cases[] = {{"", "guanwang"}, {"steam", "steam"}, {"", "steam"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", Server().BaseUrl(), c.given));
    int32_t errnoValue = 1;
    ASSERT_TRUE(sapi_.SDKInit(errnoValue));
    EXPECT_EQ(LastApiRequest().formFields[6], (std::pair<std::string, std::string>{"platform", c.sent}));
    EXPECT_EQ(api_.DecorateTransferUrl("https://cdn.example/p.zip"),
              std::string("https://cdn.example/p.zip?platform=") + c.sent);
  }
}

TEST_F(ApiClientTest, EmptyUrlRootFailsAtTransportLevel) {
  ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", "", ""));
  ScopedLogCapture log;
  int32_t errnoValue = 1;
  EXPECT_FALSE(sapi_.SDKInit(errnoValue));
  // A transport failure writes no errno, so the caller's preset 1 survives and only the log tells
  // what happened.
  EXPECT_EQ(errnoValue, 1) << "the preset stays";
  const auto messages = log.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with("SDKInit network error: curlCode=")) << messages.back();
}

TEST_F(ApiClientTest, ErrnoIsReadFromTheAnswerWhateverItsShape) {
  const EndpointSpec probe{"Probe", "/sdk/init"};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int32_t expected;
  };
  const Case cases[] = {
      {"integer", [] { Server().InjectErrno(4000); }, 4000},
      {"quoted zero", [] { Server().InjectBody(R"({"errno":"0","data":{}})"); }, 1},
      {"real zero", [] { Server().InjectBody(R"({"errno":0.0,"data":{"s_url":"x"}})"); }, 0},
      {"real with a fraction", [] { Server().InjectBody(R"({"errno":0.5})"); }, 1},
      {"missing", [] { Server().InjectBody(R"({"data":{}})"); }, 1},
      {"not JSON", [] { Server().InjectFault(Fault::NotJson); }, 1},
      {"error page", [] { Server().InjectFault(Fault::ServerError500); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The -7 preset shows whether the call writes errno. Every case expects a written value, with
    // 1 wherever the answer holds no whole number: the string "0" or 0.5 gives 1, while the real
    // 0.0 counts as 0.
    int32_t errnoValue = -7;
    const ApiOutcome outcome = sapi_.Call(probe, {}, false, errnoValue);
    EXPECT_TRUE(outcome.Completed()) << "an answer of any shape completes the exchange";
    EXPECT_EQ(errnoValue, c.expected);
  }
}

TEST_F(ApiClientTest, MissingDataLeavesResultsAtTheirDefaults) {
  // Preset so the test sees the URL cleared rather than merely left unset: without "data" the
  // stats URL becomes empty.
  session_.SetStatsUrl("stale");
  Server().InjectErrno(0);  // {"errno":0} without "data"
  int32_t errnoValue = 1;
  ASSERT_TRUE(sapi_.SDKInit(errnoValue));
  EXPECT_EQ(errnoValue, 0);
  EXPECT_EQ(session_.StatsUrl(), "");
}

TEST_F(ApiClientTest, TokenLineIsCapturedOnlyInLowerCaseAndFirstAcrossRedirects) {
  const EndpointSpec capturing{"Probe", "/sdk/init", TokenCapture::OnSuccess};
  int32_t errnoValue = 1;

  // A stored token shows whether the capitalised answer overwrote it; it did not.
  session_.UpdateToken("kept");
  Server().InjectFault(Fault::CapitalisedAuthorization);
  ASSERT_TRUE(sapi_.Call(capturing, {}, false, errnoValue).Completed());
  EXPECT_EQ(session_.TokenLine(), "authorization: kept") << "a capitalised header is not the token line";

  // The redirect and the final answer each carry an authorization line; only the first is kept.
  Server().InjectFault(Fault::RedirectWithAuthorization);
  ASSERT_TRUE(sapi_.Call(capturing, {}, false, errnoValue).Completed());
  EXPECT_EQ(errnoValue, 0);
  EXPECT_EQ(session_.TokenLine(), "authorization: first-token") << "the whole first line, name included";
}

TEST_F(ApiClientTest, TokenLineRules) {
  const struct {
    const char* headers;
    const char* line;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nauthorization: abc\r\nX: y\r\n\r\n", "authorization: abc"},
      {"HTTP/1.1 200 OK\r\nAuthorization: abc\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nauthorization:abc\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nx-authorization: abc\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nauthorization: last", "authorization: last"},
      {"HTTP/1.1 302 Found\r\nauthorization: one\r\n\r\nHTTP/1.1 200 OK\r\nauthorization: two\r\n\r\n",
       "authorization: one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    // A rejected header yields empty text here. The name must be lower case and followed by ": ",
    // and it must start the line. The line may end the text without CRLF, and the first response
    // block wins.
    EXPECT_EQ(TokenHeaderLine(FindTokenValue(c.headers).value_or("")), c.line);
  }
}

TEST_F(ApiClientTest, StoredTokenLineGoesOutAsAHeaderWhenAsked) {
  const EndpointSpec probe{"Probe", "/sdk/init"};
  int32_t errnoValue = 1;
  session_.UpdateToken("secret-value");
  ASSERT_TRUE(sapi_.Call(probe, {{"extra", "1"}}, true, errnoValue).Completed());
  // The header carries the bare token value, while TokenLine holds the whole "authorization: "
  // line.
  EXPECT_EQ(Header(LastApiRequest(), "authorization"), "secret-value");
  EXPECT_EQ(Names(LastApiRequest()).back(), "extra") << "the endpoint's own fields follow local_time";

  ASSERT_TRUE(sapi_.Call(probe, {}, false, errnoValue).Completed());
  EXPECT_EQ(Header(LastApiRequest(), "authorization"), "<absent>");
  // Clearing user data drops the token, so even a call that asks for it sends no header.
  session_.ResetUserData();
  ASSERT_TRUE(sapi_.Call(probe, {}, true, errnoValue).Completed());
  EXPECT_EQ(Header(LastApiRequest(), "authorization"), "<absent>") << "no token, no header";
}

TEST_F(ApiClientTest, ExpiredTokenReachesTheHostOnlyForWatchingEndpoints) {
  // The fourth member marks an endpoint that reports an expired token to the host; the spec below
  // leaves it at its default.
  const EndpointSpec watching{"Probe", "/sdk/init", TokenCapture::None, true};
  const EndpointSpec ignoring{"Probe", "/sdk/init"};
  int32_t errnoValue = 1;
  // Injected before each of the two calls, so both answer 3100.
  Server().InjectErrno(3100);
  ASSERT_TRUE(sapi_.Call(ignoring, {}, false, errnoValue).Completed());
  EXPECT_TRUE(listener_.Calls().empty());
  Server().InjectErrno(3100);
  ASSERT_TRUE(sapi_.Call(watching, {}, false, errnoValue).Completed());
  EXPECT_EQ(errnoValue, 3100);
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnTokenInvalid()"});
}

TEST_F(ApiClientTest, KeyNegotiationStoresTheServersKey) {
  ScopedLogCapture log;
  int32_t errnoValue = 1;
  ASSERT_TRUE(sapi_.GetPublicKey(errnoValue));
  EXPECT_EQ(errnoValue, 0);
  // The stored key is Base64 of the PEM text, so it must decode before the PEM header can be
  // checked.
  const auto pem = Base64Decode(session_.Pubkey());
  ASSERT_TRUE(pem.has_value());
  EXPECT_TRUE(pem->starts_with("-----BEGIN PUBLIC KEY-----")) << *pem;

  const std::string kept = session_.Pubkey();
  Server().InjectErrno(5000);
  ASSERT_TRUE(sapi_.GetPublicKey(errnoValue));
  EXPECT_EQ(errnoValue, 5000);
  EXPECT_EQ(session_.Pubkey(), kept) << "a refused negotiation keeps the key";
  // A refused negotiation still reports an event, named by its errno, and logs a result line.
  EXPECT_EQ(sink_.Events(), (std::vector<std::string>{"API_GetPublicKey/Success", "API_GetPublicKey/5000"}));
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"GetPublicKey result: errno=0", "GetPublicKey result: errno=5000"}));
}

TEST_F(ApiClientTest, TransferUrlsCarryThePlatform) {
  ASSERT_TRUE(api_.Init("com.orrin.test", "1001", "DEVICE", Server().BaseUrl(), "guanwang"));
  // An existing query gets "&platform=", one without gets "?platform=", as in the platform test.
  EXPECT_EQ(api_.DecorateTransferUrl("https://h/p?x=1"), "https://h/p?x=1&platform=guanwang");
  uint64_t size = 0;
  ASSERT_TRUE(api_.GetFileSize(Server().BaseUrl() + "/test/file?size=1000", size));
  EXPECT_EQ(size, 1000u);
  // The size request to the account server is decorated too, so the recorded query ends with the
  // platform.
  EXPECT_EQ(LastApiRequest().query, "size=1000&platform=guanwang");
}

}  // namespace
}  // namespace orrin::net
