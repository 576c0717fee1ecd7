// How the server's answers travel: each answer's head and body leave together in one piece, an
// interim "100 Continue" leaves before the server waits for the body, a recorder keeps only its
// most recent requests, and the statistics sink can be held back like a slow server.

#include "ServerTestSupport.h"

#include <atomic>
#include <optional>
#include <thread>

namespace orrin::accountserver::test {
namespace {

using namespace std::chrono_literals;

class AnswersTest : public SharedServerTest {};

std::string FormRequest(const std::string& path, const std::string& body, const std::string& extraHeaders = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + extraHeaders + "\r\n";
}

TEST_F(AnswersTest, EachAnswerLeavesInOnePiece) {
  const std::string form = MultipartBody(EnvelopeFields(), "b0undary");
  struct Case {
    const char* name;
    std::string request;
    std::string bodyText;  // a part of the body that must come with the head
  };
  const Case cases[] = {
      {"the statistics sink", "GET /stats?action=a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "ok"},
      {"an API answer", FormRequest("/sdk/init", form) + form, "\"errno\""},
      {"a page that is not there", "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
       "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RawExchange exchange = ExchangeRaw(Server().Port(), Server().CaFile(), c.request);
    ASSERT_TRUE(exchange.handshakeOk);
    ASSERT_EQ(exchange.pieces.size(), 1u) << exchange.response;
    EXPECT_EQ(exchange.pieces[0].rfind("HTTP/1.1 ", 0), 0u);
    EXPECT_NE(exchange.pieces[0].find(c.bodyText), std::string::npos);
  }
}

TEST_F(AnswersTest, AnInterimContinueLeavesBeforeTheBodyIsAwaited) {
  const std::string form = MultipartBody(EnvelopeFields(), "b0undary");
  // The body goes out only once the first piece has come back; a held "100 Continue" would leave
  // both sides waiting until the client's receive timeout.
  const RawExchange exchange =
      ExchangeRaw(Server().Port(), Server().CaFile(), FormRequest("/sdk/init", form, "Expect: 100-continue\r\n"), form);
  ASSERT_TRUE(exchange.handshakeOk);
  ASSERT_GE(exchange.pieces.size(), 2u) << exchange.response;
  EXPECT_EQ(exchange.pieces[0], "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_EQ(exchange.pieces[1].rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(exchange.response.find("\"errno\":0"), std::string::npos) << exchange.response;
}

TEST(RecorderLimitTest, AServerKeepsItsMostRecentRequestsAndCountsThemAll) {
  TempDir dataDir;
  ServerConfig config{dataDir.Path().string()};
  config.recordedRequests = 3;
  AccountServer server(config);
  ASSERT_TRUE(server.Start());
  auto client = VerifyingClient(server);
  client->set_keep_alive(true);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(client->Get("/stats?n=" + std::to_string(i)));
  }
  const auto kept = server.Requests();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.front().query, "n=2");
  EXPECT_EQ(kept.back().query, "n=4");
  EXPECT_EQ(server.RequestCount(), 5u);
  EXPECT_EQ(server.StatsHitCount(), 5u);
  EXPECT_EQ(server.ConnectionCount(), 1u) << "one keep-alive connection";

  config.recordedRequests = 0;
  TempDir otherDir;
  config.dataDir = otherDir.Path().string();
  AccountServer silent(config);
  ASSERT_TRUE(silent.Start());
  ASSERT_TRUE(VerifyingClient(silent)->Get("/stats?n=0"));
  EXPECT_TRUE(silent.Requests().empty());
  EXPECT_EQ(silent.StatsHitCount(), 1u);
}

TEST_F(AnswersTest, AHeldStatisticsSinkAnswersOnceOpened) {
  Server().HoldStatsSink();
  std::optional<httplib::Result> answer;
  std::atomic<bool> answered{false};
  std::thread client([&] {
    answer.emplace(VerifyingClient(Server())->Get("/stats?held=1"));
    answered = true;
  });
  // The request arrives and is recorded, but no answer leaves while the sink is held.
  for (int i = 0; i < 500 && Server().StatsHits().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Server().StatsHits().size(), 1u);
  EXPECT_FALSE(answered.load());
  Server().OpenStatsSink();
  client.join();
  ASSERT_TRUE(answer.has_value() && *answer);
  EXPECT_EQ((*answer)->body, "ok");
}

}  // namespace
}  // namespace orrin::accountserver::test
