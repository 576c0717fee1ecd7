// Where a redirect may lead. An exchange that starts over HTTPS never goes on over plain HTTP nor
// to another scheme; one that starts over plain HTTP may go on to either web scheme; no chain is
// followed past kMaxRedirects. Every kind of exchange obeys: the API client, the three file
// transfers and the statistics fetch. Local listeners stand in for a plain HTTP server and an FTP
// server and show whether anything reached them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "net/CHttpClient.h"
#include "net/CurlExchange.h"
#include "net/CurlResult.h"
#include "net/FileTransfers.h"
#include "net/JsonReaders.h"
#include "net/LoopbackListener.h"
#include "stats/StatsFetch.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::AccountServerTest;
using orrin::test::TempDir;
using test::LoopbackListener;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// How long a listener is given, after the exchange has ended, to show a connection it took.
constexpr std::chrono::milliseconds kQuietWait{100};

constexpr const char* kPlainAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nplain text";
constexpr const char* kFtpGreeting = "220 ready\r\n";

// A real-name form: what must never travel in clear text.
const Pairs kRealNameForm = {{"realname", "\xE5\xBC\xA0\xE4\xB8\x89"}, {"idcard", "11010119900307001X"}};
constexpr const char* kRealNamePath = "/account/realname";

// A path that the tests make redirect to itself, and more answers for it than any client following
// the loop would take before giving up.
constexpr const char* kLoopPath = "/test/loop";
constexpr int kLoopAnswers = 50;

std::string LoopbackUrl(const char* scheme, const LoopbackListener& listener, const std::string& path) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(listener.Port()) + path;
}

std::string RedirectAnswer(int status, const std::string& location) {
  return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// A plain HTTP server and an FTP server on loopback, for one exchange.
struct OtherSchemes {
  LoopbackListener plain{kPlainAnswer};
  LoopbackListener ftp{kFtpGreeting};

  [[nodiscard]] bool Listening() const { return plain.IsListening() && ftp.IsListening(); }

  void ExpectUntouched() {
    const std::string plainBytes = plain.Received(kQuietWait);
    EXPECT_FALSE(plain.Accepted()) << "reached over plain HTTP: " << plainBytes.substr(0, 200);
    const std::string ftpBytes = ftp.Received(kQuietWait);
    EXPECT_FALSE(ftp.Accepted()) << "reached over FTP: " << ftpBytes.substr(0, 200);
  }
};

class RedirectTest : public AccountServerTest {
 protected:
  // Posts the real-name form to `url`.
  int PostRealName(const std::string& url, HttpRequest& request) {
    request.url = url;
    request.formFields = kRealNameForm;
    return client_.Post(request);
  }

  CHttpClient client_;
};

TEST_F(RedirectTest, AnHttpsExchangeIsRedirectedToHttpsOnly) {
  struct Target {
    const char* name;
    std::function<std::string(const OtherSchemes&)> location;
    bool followed;
  };
  const Target targets[] = {
      {"plain HTTP", [](const OtherSchemes& others) { return LoopbackUrl("http", others.plain, kRealNamePath); },
       false},
      {"local file", [](const OtherSchemes&) { return std::string("file:///etc/hostname"); }, false},
      {"FTP", [](const OtherSchemes& others) { return LoopbackUrl("ftp", others.ftp, "/x"); }, false},
      {"HTTPS path on the same server", [](const OtherSchemes&) { return Url("/test/echo"); }, true},
  };
  for (const int status : {301, 302, 307, 308}) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::to_string(status) + " to " + target.name);
      Server().ClearRecords();
      OtherSchemes others;
      ASSERT_TRUE(others.Listening());
      Server().InjectRedirectFor(kRealNamePath, status, target.location(others));
      HttpRequest request;

      const int result = PostRealName(Url(kRealNamePath), request);

      EXPECT_EQ(CountRequestsTo(kRealNamePath), 1u);
      others.ExpectUntouched();
      if (!target.followed) {
        // Refused before any connection or file is opened: the redirect itself is the last answer
        // received, and nothing of the target is read.
        EXPECT_EQ(result, kTransportRefusedProtocol) << DescribeTransportResult(result);
        EXPECT_EQ(request.responseCode, status);
        EXPECT_EQ(request.responseBody, "");
        EXPECT_EQ(CountRequestsTo("/test/echo"), 0u);
        continue;
      }
      ASSERT_EQ(result, kTransportOk) << DescribeTransportResult(result);
      EXPECT_EQ(request.responseCode, 200);
      Json::Value echo;
      ASSERT_TRUE(JsonParse(request.responseBody, echo)) << request.responseBody;
      EXPECT_EQ(JsonString(echo, "path", "-"), "/test/echo");
      ASSERT_EQ(CountRequestsTo("/test/echo"), 1u);
      if (status == 307 || status == 308) {
        // These keep the method and the body: the form went to the same HTTPS server again.
        EXPECT_EQ(RequestsTo("/test/echo")[0].formFields, kRealNameForm);
      }
    }
  }
}

// Whether an exchange counts as one over HTTPS is read from how its address starts, as libcurl
// reads it: the scheme in any case, and no scheme at all meaning HTTPS.
TEST_F(RedirectTest, EveryFormOfAnHttpsStartRefusesPlainHttp) {
  const std::string hostAndPath = "127.0.0.1:" + std::to_string(Server().Port()) + kRealNamePath;
  struct Start {
    const char* name;
    std::string url;
  };
  const Start starts[] = {
      {"https://", "https://" + hostAndPath},
      {"HTTPS:// in capitals", "HTTPS://" + hostAndPath},
      {"no scheme", hostAndPath},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    Server().ClearRecords();
    OtherSchemes others;
    ASSERT_TRUE(others.Listening());
    Server().InjectRedirectFor(kRealNamePath, 307, LoopbackUrl("http", others.plain, kRealNamePath));
    HttpRequest request;

    EXPECT_EQ(PostRealName(start.url, request), kTransportRefusedProtocol);

    EXPECT_EQ(CountRequestsTo(kRealNamePath), 1u);
    others.ExpectUntouched();
  }
}

// An exchange that starts in clear text has nothing to lose to a plain HTTP redirect, and may be
// moved up to HTTPS.
TEST_F(RedirectTest, APlainHttpStartMayGoOnToEitherScheme) {
  LoopbackListener plainTarget(kPlainAnswer);
  ASSERT_TRUE(plainTarget.IsListening());
  struct Case {
    const char* name;
    std::string location;
    std::string body;  // the start of the final answer's body
  };
  const Case cases[] = {
      {"to plain HTTP", LoopbackUrl("http", plainTarget, "/next"), "plain text"},
      {"to HTTPS", Url("/test/echo"), "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackListener start(RedirectAnswer(307, c.location));
    ASSERT_TRUE(start.IsListening());
    HttpRequest request;
    request.url = LoopbackUrl("http", start, "/start");

    const int result = client_.Post(request);

    EXPECT_EQ(result, kTransportOk) << DescribeTransportResult(result);
    EXPECT_EQ(request.responseCode, 200);
    EXPECT_EQ(request.responseBody.substr(0, c.body.size()), c.body) << request.responseBody;
    EXPECT_EQ(start.Received().rfind("POST /start HTTP/1.1\r\n", 0), 0u);
  }
  EXPECT_EQ(plainTarget.Received().rfind("POST /next HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(CountRequestsTo("/test/echo"), 1u);
}

TEST_F(RedirectTest, ARedirectChainEndsAfterTheLimit) {
  Server().InjectRedirectFor(kLoopPath, 302, kLoopPath, kLoopAnswers);
  struct Case {
    const char* name;
    std::string url;
    int result;
    std::string countedPath;
    size_t requests;
  };
  const Case cases[] = {
      {"a chain of exactly the limit", Url("/test/redirect?n=" + std::to_string(kMaxRedirects)), kTransportOk,
       "/test/redirect", kMaxRedirects},
      {"one hop more", Url("/test/redirect?n=" + std::to_string(kMaxRedirects + 1)), kTransportTooManyRedirects,
       "/test/redirect", kMaxRedirects + 1},
      {"an address redirecting to itself", Url(kLoopPath), kTransportTooManyRedirects, kLoopPath, kMaxRedirects + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRecords();
    HttpRequest request;
    request.url = c.url;

    const int result = client_.Post(request);

    EXPECT_EQ(result, c.result) << DescribeTransportResult(result);
    EXPECT_EQ(CountRequestsTo(c.countedPath), c.requests);
  }
}

// The redirect rules sit in the set-up every exchange shares, so each kind of exchange refuses a
// way down to plain HTTP and gives up on a loop.
TEST_F(RedirectTest, EveryKindOfExchangeObeysTheRedirectRules) {
  TempDir dir;
  const std::wstring file = base::Utf8ToWide(dir.File("download.bin"));
  struct Kind {
    const char* name;
    std::function<bool(const std::string& url)> succeeds;
  };
  const Kind kinds[] = {
      {"API call",
       [this](const std::string& url) {
         HttpRequest request;
         return PostRealName(url, request) == kTransportOk;
       }},
      {"download to a file", [&](const std::string& url) { return DownloadToFile(client_, url, file); }},
      {"size probe",
       [this](const std::string& url) {
         uint64_t size = 0;
         return GetFileSize(&client_, url, size);
       }},
      {"ranged download",
       [&](const std::string& url) { return DownloadFilebyOffset(url, file, 0, nullptr, nullptr, nullptr); }},
      {"statistics fetch",
       [](const std::string& url) { return stats::FetchUrl(url, Server().CaFile()) == kTransportOk; }},
  };
  constexpr const char* kMovedPath = "/test/moved";
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    {
      SCOPED_TRACE("redirected to plain HTTP");
      Server().ClearRecords();
      OtherSchemes others;
      ASSERT_TRUE(others.Listening());
      Server().InjectRedirectFor(kMovedPath, 302, LoopbackUrl("http", others.plain, "/moved"));

      EXPECT_FALSE(kind.succeeds(Url(kMovedPath)));

      EXPECT_EQ(CountRequestsTo(kMovedPath), 1u);
      others.ExpectUntouched();
    }
    {
      SCOPED_TRACE("redirected to itself");
      Server().ClearRecords();
      Server().InjectRedirectFor(kLoopPath, 302, kLoopPath, kLoopAnswers);

      EXPECT_FALSE(kind.succeeds(Url(kLoopPath)));

      EXPECT_EQ(CountRequestsTo(kLoopPath), static_cast<size_t>(kMaxRedirects + 1));
    }
  }
}

}  // namespace
}  // namespace orrin::net
