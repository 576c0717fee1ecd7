// The /test/ paths the HTTP transport is tested against: echo, redirect chains, a deterministic
// file with ranges and pacing, and a body without Content-Length.

#include "ServerTestSupport.h"

#include <chrono>
#include <cstdint>

namespace orrin::accountserver::test {
namespace {

// Builds the bytes /test/file is expected to serve starting at absolute offset `first`. Each byte
// is its offset modulo 251, so a range's bytes depend only on where the range starts; for example
// Pattern(250, 3) gives 250, 0, 1.
std::string Pattern(uint64_t first, size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((first + i) % 251);
  return bytes;
}

class TransportPathsTest : public SharedServerTest {};

// The fields go out in b, a order and the echo must list them in that same order, so entry 0 is
// named b and entry 1 carries a's value 1.
TEST_F(TransportPathsTest, EchoAnswersWhatItReceived) {
  const FieldList fields = {{"b", "2"}, {"a", "1"}};
  httplib::MultipartFormDataItems items;
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  const auto result = Client().Post("/test/echo?q=1", httplib::Headers{{"X-Probe", "yes"}}, items);
  ASSERT_TRUE(result);
  const Json::Value echo = ParseJson(result->body);
  EXPECT_EQ(echo["method"].asString(), "POST");
  EXPECT_EQ(echo["path"].asString(), "/test/echo");
  EXPECT_EQ(echo["query"].asString(), "q=1");
  ASSERT_EQ(echo["form"].size(), 2u);
  EXPECT_EQ(echo["form"][0]["name"].asString(), "b");
  EXPECT_EQ(echo["form"][1]["value"].asString(), "1");
  bool probeSeen = false;
  // The echo lists headers as name/value objects; the probe counts only when both its name and its
  // value match.
  for (const auto& header : echo["headers"]) {
    probeSeen = probeSeen || (header["name"].asString() == "X-Probe" && header["value"].asString() == "yes");
  }
  EXPECT_TRUE(probeSeen);
}

TEST_F(TransportPathsTest, RedirectChainCountsItsHopsAndEndsAtEcho) {
  std::string path = "/test/redirect?n=3";
  std::vector<std::string> hops;
  // Each 302 is followed by hand so its X-Hop header can be recorded. The guard of 10 ends a chain
  // that never leaves 302, and the hop comparison then fails.
  for (int guard = 0; guard < 10; ++guard) {
    const auto result = Client().Get(path.c_str());
    ASSERT_TRUE(result);
    if (result->status != 302) {
      EXPECT_EQ(ParseJson(result->body)["path"].asString(), "/test/echo");
      break;
    }
    hops.push_back(result->get_header_value("X-Hop"));
    path = result->get_header_value("Location");
  }
  // With n=3 the server answers three redirects, numbered 1 to 3, before the echo.
  EXPECT_EQ(hops, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(TransportPathsTest, FileServesThePatternWithAndWithoutRange) {
  struct FileCase {
    const char* name;
    uint64_t size;
    const char* range;  // empty: no Range header
    int status;
    uint64_t first;
    size_t length;
    const char* contentRange;  // empty: no Content-Range expected
  };
  const FileCase cases[] = {
      {"whole file", 100000, "", 200, 0, 100000, ""},
      {"tail from an offset", 100000, "bytes=99990-", 206, 99990, 10, "bytes 99990-99999/100000"},
      {"resume from zero", 40000, "bytes=0-", 206, 0, 40000, "bytes 0-39999/40000"},
      {"closed range", 1000, "bytes=10-19", 206, 10, 10, "bytes 10-19/1000"},
      {"offset past the end", 100, "bytes=100-", 416, 0, 0, "bytes */100"},
      {"empty file", 0, "", 200, 0, 0, ""},
  };
  for (const FileCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    httplib::Headers headers;
    // An empty range string sends the request without a Range header.
    if (*testCase.range != '\0') headers.emplace("Range", testCase.range);
    const std::string path = "/test/file?size=" + std::to_string(testCase.size);
    const auto result = Client().Get(path.c_str(), headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, testCase.status);
    EXPECT_EQ(result->get_header_value("Content-Range"), testCase.contentRange);
    // A 416 answer carries no slice of the pattern, so its length and body are not compared.
    if (testCase.status == 416) continue;
    EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(testCase.length));
    // Equality inside EXPECT_TRUE keeps a failure from printing up to 100000 bytes of both
    // strings.
    EXPECT_TRUE(result->body == Pattern(testCase.first, testCase.length));
  }
}

TEST_F(TransportPathsTest, FileHeadAnnouncesTheLengthWithoutABody) {
  const auto result = Client().Head("/test/file?size=123456");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Length"), "123456");
  EXPECT_TRUE(result->body.empty());
}

TEST_F(TransportPathsTest, FileChunksArePaced) {
  const size_t size = 3 * 16 * 1024;  // three chunks, two pauses
  const auto started = std::chrono::steady_clock::now();
  const auto result = Client().Get(("/test/file?size=" + std::to_string(size) + "&chunk_delay_ms=100").c_str());
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->body == Pattern(0, size));
  // Two 100 ms pauses make 200 ms the shortest time the whole body can take; only this lower bound
  // is checked.
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
}

TEST_F(TransportPathsTest, NoLengthAnswersWithoutContentLength) {
  // The raw exchange returns the header lines exactly as sent. Connection: close asks the server
  // to close after its answer, so the raw read has an end.
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    const RawExchange exchange =
        ExchangeRaw(Server().Port(), Server().CaFile(),
                    std::string(method) + " /test/no-length HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(exchange.handshakeOk);
    const auto lines = HeaderLines(exchange.response);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
    // rfind(prefix, 0) is 0 only for a line that starts with the prefix, so no line may begin with
    // Content-Length:.
    for (const auto& line : lines) EXPECT_NE(line.rfind("Content-Length:", 0), 0u) << line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Transfer-Encoding: chunked"), lines.end());
  }
  // Through the client the chunked body is put back together and must still match the pattern from
  // offset 0.
  const auto result = Client().Get("/test/no-length?size=40000");
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->has_header("Content-Length"));
  EXPECT_TRUE(result->body == Pattern(0, 40000));
}

}  // namespace
}  // namespace orrin::accountserver::test
