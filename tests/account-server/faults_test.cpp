// Injected misbehaviour: each fault and an injected errno apply to the next API answer only.

#include "ServerTestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace orrin::accountserver::test {
namespace {

using std::chrono::milliseconds;

// The header lines of a result as received: (name as sent, value).
FieldList ReceivedHeaders(const httplib::Result& result) {
  // This copies httplib's header map into a FieldList, keeping each name as received. It
  // dereferences the result, so callers must first be sure a response arrived.
  return FieldList(result->headers.begin(), result->headers.end());
}

// Name and value must match exactly, case included, unlike get_header_value.
bool HasHeader(const httplib::Result& result, const std::string& exactName, const std::string& value) {
  const FieldList headers = ReceivedHeaders(result);
  return std::find(headers.begin(), headers.end(), std::pair(exactName, value)) != headers.end();
}

bool HasHeaderNamed(const httplib::Result& result, const std::string& exactName) {
  const FieldList headers = ReceivedHeaders(result);
  return std::any_of(headers.begin(), headers.end(), [&](const auto& header) { return header.first == exactName; });
}

// This is the normal /sdk/init answer. After each fault it shows that the fault was spent on the
// request before.
void ExpectNormalInitAnswer(const httplib::Result& result) {
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  const Json::Value answer = ParseJson(result->body);
  EXPECT_EQ(answer["errno"].asInt(), 0) << result->body;
  EXPECT_TRUE(answer["data"].isMember("s_url")) << result->body;
}

// delay matters only for SlowAnswer; check also gets the time the faulted request took.
struct FaultCase {
  const char* name;
  Fault fault;
  milliseconds delay;
  std::function<void(const httplib::Result&, milliseconds elapsed)> check;
};

const FaultCase kFaultCases[] = {
    {"NotJson",
     Fault::NotJson,
     {},
     [](const httplib::Result& result, milliseconds) {
       ASSERT_TRUE(result);
       EXPECT_EQ(result->status, 200);
       EXPECT_EQ(result->body, "<html>oops</html>");
     }},
    {"ServerError500",
     Fault::ServerError500,
     {},
     [](const httplib::Result& result, milliseconds) {
       ASSERT_TRUE(result);
       EXPECT_EQ(result->status, 500);
       EXPECT_EQ(result->get_header_value("Content-Type"), "text/html");
       EXPECT_EQ(result->body.rfind("<html>", 0), 0u);
     }},
    {"DropConnection",
     Fault::DropConnection,
     {},
     [](const httplib::Result& result, milliseconds) { EXPECT_FALSE(result); }},
    {"SlowAnswer", Fault::SlowAnswer, milliseconds(300),
     [](const httplib::Result& result, milliseconds elapsed) {
       ExpectNormalInitAnswer(result);
       EXPECT_GE(elapsed, milliseconds(300));
     }},
    {"RedirectWithAuthorization",
     Fault::RedirectWithAuthorization,
     {},
     [](const httplib::Result& result, milliseconds) {
       // The 302 points to the second leg, "/sdk/init?hop=1", and carries a lower-case
       // authorization header with the first token.
       ASSERT_TRUE(result);
       EXPECT_EQ(result->status, 302);
       EXPECT_EQ(result->get_header_value("Location"), "/sdk/init?hop=1");
       EXPECT_TRUE(HasHeader(result, "authorization", "first-token"));
     }},
    {"CapitalisedAuthorization",
     Fault::CapitalisedAuthorization,
     {},
     [](const httplib::Result& result, milliseconds) {
       // The body must be normal, but the header name is capitalised. Because HasHeaderNamed is
       // case-sensitive, it proves that no lower-case copy is sent as well.
       ExpectNormalInitAnswer(result);
       EXPECT_TRUE(HasHeader(result, "Authorization", "capital-token"));
       EXPECT_FALSE(HasHeaderNamed(result, "authorization"));
     }},
};

class FaultTest : public SharedServerTest {};

TEST_F(FaultTest, EachFaultShapesOnlyTheNextApiAnswer) {
  for (const FaultCase& testCase : kFaultCases) {
    SCOPED_TRACE(testCase.name);
    Server().InjectFault(testCase.fault, testCase.delay);
    // A fresh client each time: a dropped connection must not spoil the next case.
    auto client = VerifyingClient(Server());
    // Only the faulted request is timed, not the follow-up.
    const auto started = std::chrono::steady_clock::now();
    const auto result = PostForm(*client, "/sdk/init", EnvelopeFields());
    testCase.check(result, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started));
    // A second request on the same client must be answered normally, proving that the fault
    // applied once.
    ExpectNormalInitAnswer(PostForm(*client, "/sdk/init", EnvelopeFields()));
  }
}

// The injected errno replaces the whole body with that errno alone, even on another endpoint than
// /sdk/init. The next request is normal again.
TEST_F(FaultTest, InjectedErrnoReplacesTheNextAnswerOnce) {
  Server().InjectErrno(3100);
  const auto result = PostForm(Client(), "/account/negotiate", EnvelopeFields());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, R"({"errno":3100})");
  ExpectNormalInitAnswer(PostForm(Client(), "/sdk/init", EnvelopeFields()));
}

// A fault armed before /stats and /test/echo passes through both untouched and is used up by the
// first API request.
TEST_F(FaultTest, FaultWaitsForAnApiRequest) {
  Server().InjectFault(Fault::NotJson);
  const auto stats = Client().Get("/stats");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->body, "ok");
  const auto echo = Client().Get("/test/echo");
  ASSERT_TRUE(echo);
  EXPECT_EQ(ParseJson(echo->body)["method"].asString(), "GET");
  const auto api = PostForm(Client(), "/sdk/init", EnvelopeFields());
  ASSERT_TRUE(api);
  EXPECT_EQ(api->body, "<html>oops</html>");
}

TEST_F(FaultTest, DroppedConnectionCarriesNoByteOfAnAnswer) {
  Server().InjectFault(Fault::DropConnection);
  const std::string body = MultipartBody(EnvelopeFields(), "b");
  // This raw request has no Connection: close. The response must be empty, with not even a status
  // line, yet the request was read in full and recorded with all its fields.
  const RawExchange exchange =
      ExchangeRaw(Server().Port(), Server().CaFile(),
                  "POST /sdk/init HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                  "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_TRUE(exchange.handshakeOk);
  EXPECT_EQ(exchange.response, "");
  ASSERT_EQ(Server().Requests().size(), 1u);
  EXPECT_EQ(Server().Requests()[0].formFields, EnvelopeFields());
}

TEST_F(FaultTest, RedirectSecondLegIsAnsweredNormallyWithTheSecondToken) {
  Server().InjectFault(Fault::RedirectWithAuthorization);
  const auto first = PostForm(Client(), "/sdk/init", EnvelopeFields());
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 302);

  // The second leg is sent by hand. It gets a normal answer carrying the second token, and it is
  // recorded with its hop=1 query.
  const auto second = PostForm(Client(), "/sdk/init?hop=1", EnvelopeFields());
  ExpectNormalInitAnswer(second);
  EXPECT_TRUE(HasHeader(second, "authorization", "second-token"));
  EXPECT_EQ(Server().Requests().back().query, "hop=1");
}

// A client that follows the 302 may keep the method but drop the body, with no Content-Length
// at all: the second leg then answers from the redirected request's fields, and at once.
TEST_F(FaultTest, RedirectSecondLegWithoutABodyUsesTheRedirectedFields) {
  Server().InjectFault(Fault::RedirectWithAuthorization);
  ASSERT_TRUE(PostForm(Client(), "/sdk/init", EnvelopeFields()));

  const auto started = std::chrono::steady_clock::now();
  // A body-less request with no Content-Length must be answered in under 2 s, so the server does
  // not wait for a body that will never come.
  const RawExchange exchange =
      ExchangeRaw(Server().Port(), Server().CaFile(),
                  "POST /sdk/init?hop=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  const auto lines = HeaderLines(exchange.response);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
  // The token header is checked as a raw line, so the lower-case name and the exact value are both
  // enforced.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "authorization: second-token"), lines.end());
  EXPECT_NE(exchange.response.find(R"("errno":0)"), std::string::npos) << exchange.response;
}

// This test uses its own server rather than the shared one, because Stop ends the server. The slow
// answer is held for 10 minutes, far longer than any bound the test waits for.
TEST(FaultStopTest, StopDoesNotWaitForASlowAnswer) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());
  server.InjectFault(Fault::SlowAnswer, std::chrono::minutes(10));
  auto client = VerifyingClient(server);
  auto answer = std::async(std::launch::async, [&client] { return PostForm(*client, "/sdk/init", EnvelopeFields()); });

  // Wait (bounded) until the request has arrived and is being held.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // This waits up to 10 s until the request is recorded, so that Stop runs while the answer is
  // being held.
  while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_EQ(server.Requests().size(), 1u);

  const auto stopping = std::chrono::steady_clock::now();
  // Stop must return within 3 s, and the held client then gets no answer at all instead of the
  // slow one.
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answer.get());
}

}  // namespace
}  // namespace orrin::accountserver::test
