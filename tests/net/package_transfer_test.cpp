// The package's size probe and resumable download against real peers: nginx with its ETag and
// If-Range handling, nginx ignoring ranges, a package replaced by one of the same size, a server
// sending more than it announced, and a CONNECT proxy as the only way out (the statistics fetch
// included), with https_proxy winning over http_proxy for https addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text.h"
#include "net/CHttpClient.h"
#include "net/FileTransfers.h"
#include "net/LoopbackListener.h"
#include "stats/StatsFetch.h"
#include "support/AccountServerFixture.h"
#include "support/ConnectProxy.h"
#include "support/NginxServer.h"
#include "support/ProgressRecorder.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::ConnectProxy;
using orrin::test::NginxServer;
using orrin::test::ProgressCall;
using orrin::test::ProgressRecorder;
using orrin::test::ReadFile;
using orrin::test::ScopedEnvironmentVariable;
using orrin::test::ScopedLogCapture;
using orrin::test::TempDir;
using orrin::test::WriteFile;

// A name that resolves nowhere: only the test proxy knows where it is.
constexpr const char* kProxyOnlyHost = "packages.orrin-test.invalid";
constexpr long kFirstBuild = 1700000000;
constexpr long kSecondBuild = 1700000600;

// Every call's figure stays within its total (when one is known) and within `limit`.
void ExpectNeverPast(const ProgressRecorder& progress, uint64_t limit) {
  for (const ProgressCall& call : progress.calls) {
    EXPECT_LE(call.total, limit);
    if (call.total != 0) {
      EXPECT_LE(call.current, call.total);
    }
    EXPECT_LE(call.current, limit);
  }
}

std::string Build(char fill, size_t size) {
  std::string bytes(size, fill);
  for (size_t i = 0; i < size; i += 997) {
    bytes[i] = static_cast<char>('0' + (i / 997) % 10);
  }
  return bytes;
}

// Without proxy variables of the machine running the tests.
class NoProxyEnvironment {
 public:
  NoProxyEnvironment() {
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      variables_.push_back(std::make_unique<ScopedEnvironmentVariable>(name, std::nullopt));
    }
  }

 private:
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

class PackageTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NginxServer::Program().empty()) {
      GTEST_SKIP() << "nginx is not installed (Debian package nginx-light); the real-server tests are skipped";
    }
  }

  std::wstring WidePath() const { return base::Utf8ToWide(path_); }
  // Puts `content` on the server as the package, built at `buildTime`.
  void Publish(const std::string& content, long buildTime) {
    WriteFile(served_.File("game_package.zip"), content);
    orrin::test::SetModificationTime(served_.File("game_package.zip"), buildTime);
  }
  // The GETs of the package in nginx's log, once it has `lines` lines.
  [[nodiscard]] static std::vector<std::string> PackageGets(const NginxServer& server, size_t lines) {
    std::vector<std::string> gets;
    for (const std::string& line : server.AccessLog(lines)) {
      if (line.rfind("GET /game_package.zip ", 0) == 0) {
        gets.push_back(line);
      }
    }
    return gets;
  }

  NoProxyEnvironment noProxy_;
  CHttpClient client_;
  TempDir served_;
  TempDir local_;
  std::string path_ = local_.File("game_package.zip");
};

// A resumed download meets nginx: it continues what is on disk only while the package is the same
// one, and otherwise starts again from byte 0; either way the file ends as the server's package.
TEST_F(PackageTransferTest, ResumeEndsWithTheServersPackage) {
  const std::string first = Build('a', 300000);
  const std::string second = Build('b', 300000);  // a new build of the same size
  struct Case {
    const char* name;
    bool ignoreRanges;
    bool replacedAfterProbe;
    const char* status;  // of the ranged GET in nginx's log
    bool restarted;
  };
  const Case cases[] = {
      {"same package: 206 continues the file", false, false, " 206 ", false},
      {"ranges switched off: 200, the file starts again", true, false, " 200 ", true},
      {"package replaced after the probe: If-Range fails, 200 starts again", false, true, " 200 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Publish(first, kFirstBuild);
    NginxServer server(served_.Path(), {.ignoreRanges = c.ignoreRanges});
    ASSERT_TRUE(server.Running()) << server.StartError();
    const std::string url = server.Url("/game_package.zip");
    uint64_t size = 0;
    std::string validator;
    ASSERT_TRUE(GetFileSize(&client_, url, size, &validator));
    EXPECT_EQ(size, first.size());
    ASSERT_FALSE(validator.empty()) << "nginx sends an ETag";
    if (c.replacedAfterProbe) {
      Publish(second, kSecondBuild);
    }
    const std::string& expected = c.replacedAfterProbe ? second : first;
    WriteFile(path_, first.substr(0, 120000));
    ProgressRecorder progress;
    ScopedLogCapture log;
    PackageTransfer package;
    package.validator = validator;
    package.expectedSize = size;

    EXPECT_TRUE(DownloadFilebyOffset(url, WidePath(), 120000, &progress, &ProgressRecorder::Sink,
                                     &progress.stopRequested, package));

    EXPECT_TRUE(ReadFile(path_) == expected) << "the file is not the server's package";
    EXPECT_EQ(package.restarted, c.restarted);
    EXPECT_EQ(package.answerValidator != validator, c.replacedAfterProbe);
    const std::vector<std::string> gets = PackageGets(server, 2);  // the probe's HEAD and the GET
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_NE(gets[0].find(c.status), std::string::npos) << gets[0];
    EXPECT_NE(gets[0].find("range=bytes=120000- if-range=" + validator), std::string::npos) << gets[0];
    ExpectNeverPast(progress, size);
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back().current, size);
  }
}

// The probe reads nginx's validator, and a new build of the same size has another one.
TEST_F(PackageTransferTest, ProbeTellsASameSizeReplacementByItsValidator) {
  Publish(Build('a', 5000), kFirstBuild);
  NginxServer server(served_.Path());
  ASSERT_TRUE(server.Running()) << server.StartError();
  uint64_t firstSize = 0;
  uint64_t secondSize = 0;
  std::string firstValidator;
  std::string secondValidator;

  ASSERT_TRUE(GetFileSize(&client_, server.Url("/game_package.zip"), firstSize, &firstValidator));
  Publish(Build('b', 5000), kSecondBuild);
  ASSERT_TRUE(GetFileSize(&client_, server.Url("/game_package.zip"), secondSize, &secondValidator));

  EXPECT_EQ(firstSize, secondSize);
  EXPECT_FALSE(firstValidator.empty());
  EXPECT_NE(firstValidator, secondValidator);
}

// A server that sends more than it announced: the file ends at the announced length, the transfer
// fails, and the progress figure never passes 100 %.
TEST(PackageLengthTest, BytesPastTheAnnouncedLengthAreNotWritten) {
  const NoProxyEnvironment noProxy;
  const CHttpClient client;  // starts libcurl for the transfers
  const std::string body(4500, 'x');
  struct Case {
    const char* name;
    std::string answer;
    uint64_t offset;
    uint64_t expectedSize;
    uint64_t fileLength;
    bool succeeds;
  };
  const Case cases[] = {
      {"no length, 45 times the probed size", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 0, 100, 100,
       false},
      {"a range announced 10 bytes long, 4500 sent",
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 300-309/310\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string("1194\r\n") + body + "\r\n0\r\n\r\n",
       300, 0, 310, false},
      {"exactly the announced length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body.substr(0, 100), 0, 100,
       100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("game_package.zip");
    WriteFile(path, std::string(c.offset, 'o'));
    test::LoopbackListener server(c.answer);
    ASSERT_TRUE(server.IsListening());
    ProgressRecorder progress;
    PackageTransfer package;
    package.expectedSize = c.expectedSize;

    EXPECT_EQ(DownloadFilebyOffset("http://127.0.0.1:" + std::to_string(server.Port()) + "/game_package.zip",
                                   base::Utf8ToWide(path), c.offset, &progress, &ProgressRecorder::Sink,
                                   &progress.stopRequested, package),
              c.succeeds);

    EXPECT_EQ(ReadFile(path).size(), c.fileLength);
    ExpectNeverPast(progress, c.fileLength);
  }
}

// Only the proxy reaches the package host: the probe, the download and the statistics all go
// through it, and an https address takes https_proxy even when http_proxy is set too.
class ProxyOnlyTest : public PackageTransferTest {
 protected:
  void SetUp() override {
    PackageTransferTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    Publish(Build('a', 200000), kFirstBuild);
    ASSERT_TRUE(server_.Running()) << server_.StartError();
    ASSERT_TRUE(proxy_.IsListening());
  }

  [[nodiscard]] std::string ProxiedUrl(const std::string& scheme, const std::string& path) const {
    return scheme + "://" + kProxyOnlyHost + ":" + std::to_string(server_.Port()) + path;
  }

  NginxServer server_{served_.Path()};
  ConnectProxy proxy_{{kProxyOnlyHost}};
};

TEST_F(ProxyOnlyTest, ProbeDownloadAndStatisticsGoThroughTheProxy) {
  const std::string url = ProxiedUrl("http", "/game_package.zip");
  uint64_t size = 0;
  ASSERT_FALSE(GetFileSize(&client_, url, size)) << "the package host must not be reachable directly";

  const ScopedEnvironmentVariable httpProxy("http_proxy", proxy_.Address());
  std::string validator;
  ASSERT_TRUE(GetFileSize(&client_, url, size, &validator));
  EXPECT_EQ(size, 200000u);
  ProgressRecorder progress;
  PackageTransfer package;
  package.validator = validator;
  package.expectedSize = size;
  EXPECT_TRUE(
      DownloadFilebyOffset(url, WidePath(), 0, &progress, &ProgressRecorder::Sink, &progress.stopRequested, package));
  EXPECT_EQ(ReadFile(path_), ReadFile(served_.File("game_package.zip")));
  EXPECT_EQ(stats::FetchUrl(ProxiedUrl("http", "/stats?action=Download_Start"), ""), 0);
  stats::ReportFetcher fetcher;
  EXPECT_EQ(fetcher.Fetch(ProxiedUrl("http", "/stats?action=Download_AllDone"), ""), 0);

  EXPECT_EQ(proxy_.Count("HEAD"), 1);
  EXPECT_EQ(proxy_.Count("GET"), 3);
  const std::vector<std::string> log = server_.AccessLog(4);
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("GET /stats", 0) == 0; }),
      2);
}

TEST_F(ProxyOnlyTest, EachSchemeTakesItsOwnProxyVariable) {
  // A proxy that must stay unused: it records any connection it gets.
  test::LoopbackListener wrongProxy("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(wrongProxy.IsListening());
  const std::string wrong = "http://127.0.0.1:" + std::to_string(wrongProxy.Port());
  struct Case {
    const char* name;
    std::string scheme;
    std::string httpProxy;
    std::string httpsProxy;
    const char* method;  // what the test proxy forwards
  };
  const Case cases[] = {
      {"https address: https_proxy, not http_proxy", "https", wrong, proxy_.Address(), "CONNECT"},
      {"http address: http_proxy, not https_proxy", "http", proxy_.Address(), wrong, "HEAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironmentVariable httpProxy("http_proxy", c.httpProxy);
    const ScopedEnvironmentVariable httpsProxy("https_proxy", c.httpsProxy);
    const int before = proxy_.Count(c.method);
    uint64_t size = 0;

    // nginx speaks plain HTTP, so the TLS handshake through the tunnel fails; the way it took counts.
    EXPECT_EQ(GetFileSize(&client_, ProxiedUrl(c.scheme, "/game_package.zip"), size), c.scheme == "http");

    EXPECT_EQ(proxy_.Count(c.method), before + 1);
  }
  EXPECT_FALSE(wrongProxy.Accepted()) << "an exchange went through the other scheme's proxy";
}

}  // namespace
}  // namespace orrin::net
