// CHttpClient::Post against the account server: scheme-less URLs, the multipart body and header
// lines, redirects, HTTP errors and dropped connections, the limits on an answer's size, the option
// reset between exchanges, and the proxy that carries an exchange.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/CurlRuntime.h"
#include "net/LoopbackListener.h"
#include "net/ProxySettings.h"
#include "support/AccountServerFixture.h"

namespace orrin::net {
namespace {

using accountserver::Fault;
using accountserver::RecordedRequest;
using orrin::test::AccountServerTest;
using orrin::test::PatternBytes;
using test::LoopbackListener;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Proxy settings that a test can change between exchanges.
class MutableProxySource final : public IProxySource {
 public:
  // Replaces both settings under the lock; stored defaults to empty, so a call with one argument
  // also clears an earlier stored entry.
  void Set(ProxySettings session, ProxySettings stored = {}) {
    std::lock_guard guard(mutex_);
    session_ = std::move(session);
    stored_ = std::move(stored);
  }
  // Copies are returned under the lock, so a client reading between exchanges gets one whole value
  // while a test may be calling Set.
  ProxySettings ReadSessionSettings() const override {
    std::lock_guard guard(mutex_);
    return session_;
  }
  ProxySettings ReadStoredSettings() const override {
    std::lock_guard guard(mutex_);
    return stored_;
  }
  // An empty bypass list, so a loopback exchange that goes direct is not explained by a bypass
  // entry from this source.
  std::string BypassList() const override { return {}; }

 private:
  mutable std::mutex mutex_;
  ProxySettings session_;  // guarded by mutex_
  ProxySettings stored_;   // guarded by mutex_
};

const std::string* HeaderValue(const RecordedRequest& request, const std::string& name) {
  for (const auto& [headerName, value] : request.headers) {
    if (headerName == name) {
      return &value;
    }
  }
  return nullptr;
}

// Splits at each CR LF; text after the last CR LF would never reach lines, which is why the check
// after the loop demands that from ends at the text's size.
std::vector<std::string> HeaderLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  // from moves past each CR LF: "A\r\nB\r\n" gives A and B, with from ending at 6, the size.
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  EXPECT_EQ(from, text.size()) << "every header line ends with CR LF";
  return lines;
}

class PostTest : public AccountServerTest {
 protected:
  // Flags any count other than one but still returns the last request, or an empty record when
  // none came, so later checks fail instead of reading out of range.
  RecordedRequest OnlyRequest() {
    const auto requests = Server().Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.back();
  }

  CHttpClient client_;
};

TEST_F(PostTest, UrlWithoutSchemeIsRequestedOverHttps) {
  HttpRequest request;
  request.url = "127.0.0.1:" + std::to_string(Server().Port()) + "/test/echo";

  ASSERT_EQ(client_.Post(request), kTransportOk) << request.responseBody;

  EXPECT_EQ(request.responseCode, 200);
  EXPECT_NE(request.responseBody.find("\"method\":\"POST\""), std::string::npos) << request.responseBody;
  const RecordedRequest received = OnlyRequest();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.path, "/test/echo");
}

TEST_F(PostTest, FormFieldsAndHeaderLinesArriveInOrder) {
  HttpRequest request;
  request.url = Url("/test/echo");
  // A repeated name, an empty value and a value with a NUL inside; the explicit length 12 keeps
  // the NUL and "after" in the std::string.
  request.formFields = {{"gameId", "1001"},
                        {"name", "\xE7\x8E\xA9\xE5\xAE\xB6"},  // UTF-8 text
                        {"empty", ""},
                        {"cut", std::string("before\0after", 12)},
                        {"gameId", "second"}};
  request.headers = {"authorization: token-123", "X-Orrin-Order: 1"};

  ASSERT_EQ(client_.Post(request), kTransportOk);

  const RecordedRequest received = OnlyRequest();
  // The NUL value arrives as "before", cut at its first NUL, and the second gameId stays a
  // separate field in its place.
  const Pairs expected = {
      {"gameId", "1001"}, {"name", "\xE7\x8E\xA9\xE5\xAE\xB6"}, {"empty", ""}, {"cut", "before"}, {"gameId", "second"}};
  EXPECT_EQ(received.formFields, expected);
  const std::string* authorization = HeaderValue(received, "authorization");
  ASSERT_NE(authorization, nullptr);
  EXPECT_EQ(*authorization, "token-123");
  const std::string* order = HeaderValue(received, "X-Orrin-Order");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(*order, "1");
  const std::string* contentType = HeaderValue(received, "Content-Type");
  ASSERT_NE(contentType, nullptr);
  // Only the prefix is checked, since the boundary after it is chosen by the client.
  EXPECT_EQ(contentType->rfind("multipart/form-data; boundary=", 0), 0u) << *contentType;
}

TEST_F(PostTest, RedirectsAreFollowedAndTheHeadersOfEveryResponseAreKeptInOrder) {
  HttpRequest request;
  request.url = Url("/test/redirect?n=3");

  ASSERT_EQ(client_.Post(request), kTransportOk);

  EXPECT_EQ(request.responseCode, 200);
  std::vector<std::string> statusAndHops;
  for (const std::string& line : HeaderLines(request.responseHeaders)) {
    if (line.rfind("HTTP/", 0) == 0) {
      // Keeps the text up to the second space, so "HTTP/1.1 302 Found" becomes "HTTP/1.1 302"
      // whatever reason phrase follows.
      statusAndHops.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    } else if (line.rfind("X-Hop:", 0) == 0) {
      statusAndHops.push_back(line);
    }
  }
  const std::vector<std::string> expected = {"HTTP/1.1 302", "X-Hop: 1", "HTTP/1.1 302", "X-Hop: 2",
                                             "HTTP/1.1 302", "X-Hop: 3", "HTTP/1.1 200"};
  EXPECT_EQ(statusAndHops, expected);
  const auto requests = Server().Requests();
  // Three redirects plus the final request make four recorded requests, the last landing on
  // /test/echo.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests.back().path, "/test/echo");
}

TEST_F(PostTest, ServerFailuresAreReportedAsTheirResultAndStatus) {
  struct Case {
    const char* name;
    Fault fault;
    bool transportOk;
    long status;
  };
  const Case cases[] = {
      {"server error page", Fault::ServerError500, true, 500},
      {"dropped connection", Fault::DropConnection, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().InjectFault(c.fault);
    // A fresh client without a connection: libcurl retries a request once when a kept-alive
    // connection turns out dead, and a new client would take over one left by an earlier client.
    CurlRuntime::CloseIdleHandles();
    CHttpClient client;
    HttpRequest request;
    request.url = Url("/sdk/init");
    request.formFields = {{"gameId", "1001"}};

    const int result = client.Post(request);

    // A 500 is a completed transfer that reports its status; only the dropped connection fails at
    // the transport and leaves responseCode at 0.
    EXPECT_EQ(result == kTransportOk, c.transportOk) << DescribeTransportResult(result);
    EXPECT_EQ(request.responseCode, c.status);
  }
}

TEST_F(PostTest, HttpErrorStatusDeliversTheBodyAsReceived) {
  HttpRequest request;
  request.url = Url("/test/file");  // no size: 400 with a text body

  ASSERT_EQ(client_.Post(request), kTransportOk);

  EXPECT_EQ(request.responseCode, 400);
  // The error body is delivered as the server sent it, not replaced by text of the client's own.
  EXPECT_EQ(request.responseBody, "size missing");
}

// /test/file announces its length; /test/stream sends the same bytes without announcing one, so
// only the amount received can tell that the answer is too long.
TEST_F(PostTest, AnswersBeyondTheLimitEndAsTransportFailures) {
  const std::string limit = std::to_string(kMaxAnswerBodyBytes);
  const std::string pastLimit = std::to_string(kMaxAnswerBodyBytes + 1);
  struct Case {
    const char* name;
    std::string url;
    int result;
    bool wholeBody;  // the body arrived in full
  };
  // A length announced past the limit gets its own result, kTransportAnswerTooLarge; an
  // unannounced one shows up only as bytes arrive and ends as a write error.
  const Case cases[] = {
      {"announced length at the limit", Url("/test/file?size=" + limit), kTransportOk, true},
      {"announced length one byte past", Url("/test/file?size=" + pastLimit), kTransportAnswerTooLarge, false},
      {"unannounced length at the limit", Url("/test/stream?size=" + limit), kTransportOk, true},
      {"unannounced length one byte past", Url("/test/stream?size=" + pastLimit), kTransportWriteError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.url = c.url;

    const int result = client_.Post(request);

    EXPECT_EQ(result, c.result) << DescribeTransportResult(result);
    // The status is 200 in every case, failures included, since the status line comes before the
    // body.
    EXPECT_EQ(request.responseCode, 200);
    if (c.wholeBody) {
      EXPECT_TRUE(request.responseBody == PatternBytes(0, kMaxAnswerBodyBytes));
    } else {
      // Whatever part was kept stays within the limit and is the start of the answer.
      EXPECT_LE(request.responseBody.size(), kMaxAnswerBodyBytes);
      EXPECT_TRUE(request.responseBody == PatternBytes(0, request.responseBody.size()))
          << "what was kept is the start of the answer";
    }
  }
}

TEST_F(PostTest, HeaderTextBeyondTheLimitEndsAsATransportFailure) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (size_t line = 0; line * 1024 <= kMaxAnswerHeaderBytes; ++line) {
    headers.emplace_back("X-Filler-" + std::to_string(line), std::string(1000, 'h'));
  }
  Server().InjectBody(R"({"errno":0})", headers);
  HttpRequest request;
  request.url = Url("/sdk/init");

  const int result = client_.Post(request);

  EXPECT_EQ(result, kTransportWriteError) << DescribeTransportResult(result);
  EXPECT_LE(request.responseHeaders.size(), kMaxAnswerHeaderBytes);
  // The headers that were kept start at the first status line and stay within the limit; the body
  // is left empty.
  EXPECT_EQ(request.responseHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(request.responseBody, "");
}

// A 64 MiB answer without an announced length is given up once the limit is passed: the process's
// peak memory grows by little more than the limit, not by the answer's size.
TEST_F(PostTest, AHugeAnswerIsNotHeldInMemory) {
  constexpr size_t kHugeAnswerBytes = 64 * 1024 * 1024;
  rusage before{};
  // ru_maxrss is the process's peak resident size, read before and after the exchange; on Linux it
  // is in KiB, hence the factor of 1024 below.
  ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
  HttpRequest request;
  request.url = Url("/test/stream?size=" + std::to_string(kHugeAnswerBytes));

  const int result = client_.Post(request);

  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
  EXPECT_EQ(result, kTransportWriteError) << DescribeTransportResult(result);
  EXPECT_LE(request.responseBody.size(), kMaxAnswerBodyBytes);
  [[maybe_unused]] const size_t peakGrowthBytes =
      static_cast<size_t>(after.ru_maxrss - before.ru_maxrss) * 1024;  // KiB
  // The growth is recorded as a test property so it appears in the test report even where the
  // check below is compiled out.
  RecordProperty("peak_rss_growth_kib", std::to_string(after.ru_maxrss - before.ru_maxrss));
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // Holding the answer would take at least its 64 MiB; the limit allows a few MiB and their copies.
  // (A sanitizer's shadow memory and its quarantine of freed blocks grow with every byte the
  // transfer touches, so there the process's peak says nothing about what the transport holds; the
  // body size above still does.)
  EXPECT_LT(peakGrowthBytes, kHugeAnswerBytes / 2) << "peak memory grew by " << peakGrowthBytes << " bytes";
#endif
}

// The first exchange sets fields and a header, the second neither, so anything the second request
// carries was left on the reused handle.
TEST_F(PostTest, EachExchangeStartsWithoutTheOptionsOfThePreviousOne) {
  HttpRequest first;
  first.url = Url("/test/echo");
  first.formFields = {{"a", "1"}};
  first.headers = {"X-Only-First: yes"};
  ASSERT_EQ(client_.Post(first), kTransportOk);

  HttpRequest second;
  second.url = Url("/test/echo");
  ASSERT_EQ(client_.Post(second), kTransportOk);

  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_TRUE(requests[1].formFields.empty());
  EXPECT_EQ(HeaderValue(requests[1], "X-Only-First"), nullptr);
  // The echo of the second request must not list the first one's header either.
  EXPECT_EQ(second.responseBody.find("X-Only-First"), std::string::npos);
  EXPECT_EQ(first.responseBody.find("\"form\":[]"), std::string::npos) << "the first body is the first answer";
}

// A page is fetched with GET and its header lines; a form of a page is posted as a raw body with
// its own type. Neither leaves anything behind for the exchange after it.
TEST_F(PostTest, GetsAndRawBodiesLeaveNothingBehind) {
  HttpRequest raw;
  raw.url = Url("/test/echo");
  raw.rawBody = "bind=0&account=qq_1";
  raw.headers = {"Content-Type: application/x-www-form-urlencoded"};
  // A raw body with its own Content-Type, then a GET, then a form post, all on one client.
  ASSERT_EQ(client_.Post(raw), kTransportOk);

  HttpRequest get;
  get.url = Url("/test/echo?bind=1");
  get.headers = {"authorization: Bearer t-1"};
  ASSERT_EQ(client_.Get(get), kTransportOk);
  EXPECT_EQ(get.responseCode, 200);
  EXPECT_NE(get.responseBody.find("\"method\":\"GET\""), std::string::npos) << get.responseBody;

  HttpRequest form;
  form.url = Url("/test/echo");
  form.formFields = {{"a", "1"}};
  ASSERT_EQ(client_.Post(form), kTransportOk);

  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  ASSERT_NE(HeaderValue(requests[0], "Content-Length"), nullptr);
  // Content-Length equals the raw body's length, so the body went out as given rather than as
  // multipart.
  EXPECT_EQ(*HeaderValue(requests[0], "Content-Length"), std::to_string(raw.rawBody.size()));
  EXPECT_EQ(*HeaderValue(requests[0], "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].query, "bind=1");
  ASSERT_NE(HeaderValue(requests[1], "authorization"), nullptr);
  EXPECT_EQ(*HeaderValue(requests[1], "authorization"), "Bearer t-1");
  EXPECT_EQ(HeaderValue(requests[1], "Content-Length"), nullptr) << "a GET sends no body";
  EXPECT_EQ(HeaderValue(requests[1], "Content-Type"), nullptr);
  EXPECT_EQ(requests[2].method, "POST");
  // The form after the GET is a POST again, carrying only its own field.
  EXPECT_EQ(requests[2].formFields, (Pairs{{"a", "1"}}));
}

TEST_F(PostTest, LoopbackGoesDirectEvenWithAProxyConfigured) {
  auto source = std::make_shared<MutableProxySource>();
  source->Set(SettingsFromProxyList(true, "http=127.0.0.1:1"));
  CHttpClient client(source);
  HttpRequest request;
  request.url = Url("/test/echo");

  ASSERT_EQ(client.Post(request), kTransportOk);

  // proxyKind reports None for this exchange to the loopback server.
  EXPECT_EQ(client.proxyKind(), ProxyKind::None);
  EXPECT_EQ(request.responseCode, 200);
}

// The applied proxy really carries the exchange: a local listener stands in for the proxy and
// records the first thing the client says to it. The target hosts are never contacted.
TEST(ProxyExchangeTest, TheChosenProxyCarriesTheExchange) {
  struct Case {
    const char* name;
    std::string sessionList;  // "%" stands for the listener's host:port
    std::string storedServer;
    const char* url;
    ProxyKind kind;
    std::string expectedStart;
  };
  // The expected starts: a plain URL through an HTTP proxy puts the absolute URL in the request
  // line, an HTTPS URL opens a CONNECT tunnel to port 443, a proxy spoken to over TLS first gets a
  // record starting with byte 0x16, and a SOCKS5 proxy its version byte 0x05.
  const Case cases[] = {
      {"HTTP proxy, plain URL", "http=%;https=127.0.0.1:1", "", "http://orrin.invalid/echo", ProxyKind::Http,
       "POST http://orrin.invalid/echo HTTP/1.1\r\n"},
      {"HTTP proxy, HTTPS URL", "http=%", "", "https://orrin.invalid/echo", ProxyKind::Http,
       "CONNECT orrin.invalid:443 HTTP/1.1\r\n"},
      {"HTTPS entry naming a plain HTTP proxy", "https=http://%", "", "https://orrin.invalid/echo", ProxyKind::Http,
       "CONNECT orrin.invalid:443 HTTP/1.1\r\n"},
      {"HTTPS proxy spoken to over TLS", "https=%", "", "https://orrin.invalid/echo", ProxyKind::Https,
       std::string(1, '\x16')},
      {"stored SOCKS entry", "", "socks=%", "http://192.0.2.1/echo", ProxyKind::Socks, std::string(1, '\x05')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The listener answers 403 to whatever arrives; only what it received is checked, so the
    // result of Post is ignored below.
    LoopbackListener listener("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(listener.IsListening());
    const std::string address = "127.0.0.1:" + std::to_string(listener.Port());
    auto fill = [&address](std::string text) {
      if (const size_t at = text.find('%'); at != std::string::npos) {
        text.replace(at, 1, address);
      }
      return text;
    };
    auto source = std::make_shared<MutableProxySource>();
    // An empty list or server string is built with enabled false, so each case has only the source
    // it names.
    source->Set(SettingsFromProxyList(!c.sessionList.empty(), fill(c.sessionList)),
                SettingsFromProxyServer(!c.storedServer.empty(), fill(c.storedServer)));
    CHttpClient client(source);
    HttpRequest request;
    request.url = c.url;
    request.formFields = {{"a", "1"}};

    (void)client.Post(request);

    EXPECT_EQ(client.proxyKind(), c.kind);
    const std::string received = listener.Received();
    EXPECT_EQ(received.substr(0, c.expectedStart.size()), c.expectedStart) << received.substr(0, 80);
  }
}

TEST(ProxyExchangeTest, TheProxyIsReadAgainForEveryExchange) {
  // Each listener plays a proxy that answers with its own body, so the body shows which proxy
  // carried the exchange.
  LoopbackListener first("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfirst");
  LoopbackListener second("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecond");
  ASSERT_TRUE(first.IsListening() && second.IsListening());
  auto source = std::make_shared<MutableProxySource>();
  CHttpClient client(source);
  struct Step {
    LoopbackListener& proxy;
    const char* url;
    const char* body;
  };
  const Step steps[] = {{first, "http://orrin.invalid/one", "first"}, {second, "http://orrin.invalid/two", "second"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.url);
    const std::string address = "127.0.0.1:" + std::to_string(step.proxy.Port());
    // The settings change between exchanges on the same client; the second POST must reach the
    // second listener.
    source->Set(SettingsFromProxyList(true, "http=" + address));
    HttpRequest request;
    request.url = step.url;

    ASSERT_EQ(client.Post(request), kTransportOk);

    EXPECT_EQ(request.responseBody, step.body);
    // proxyText gives the host and port of the proxy taken from the current settings.
    EXPECT_EQ(client.proxyText(), address);
    // Through an HTTP proxy the request line carries the absolute URL, which is what each listener
    // must have received first.
    EXPECT_EQ(step.proxy.Received().rfind(std::string("POST ") + step.url + " HTTP/1.1\r\n", 0), 0u);
  }
}

}  // namespace
}  // namespace orrin::net
