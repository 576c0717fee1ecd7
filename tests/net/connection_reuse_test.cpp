// What a transport's exchanges cost the server: connections counted on the server's side. Many
// exchanges through one transport go over one connection, transports made one after another on
// short-lived threads take the connection over, a change of the trusted CA file opens a new one,
// and a new connection reads the trusted certificates no more.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/FileTransfers.h"
#include "net/TlsTrust.h"
#include "net/TrustStore.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::AccountServerTest;
using orrin::test::ScopedEnvironmentVariable;

class ConnectionReuseTest : public AccountServerTest {
 protected:
  // One exchange with the echo endpoint of `baseUrl`; its transport result.
  static int PostEcho(CHttpClient& client, const std::string& baseUrl) {
    HttpRequest request;
    request.url = baseUrl + "/test/echo";
    request.formFields = {{"os_type", "3"}, {"game_id", "g"}};
    return client.Post(request);
  }
};

TEST_F(ConnectionReuseTest, ManyExchangesThroughOneTransportOpenOneConnection) {
  // More exchanges than the server once allowed on one connection.
  constexpr int kExchanges = 150;
  CHttpClient client;
  const uint64_t before = Server().ConnectionCount();
  for (int i = 0; i < kExchanges; ++i) {
    ASSERT_EQ(PostEcho(client, Server().BaseUrl()), kTransportOk) << "exchange " << i;
  }
  EXPECT_EQ(Server().ConnectionCount() - before, 1u);
  EXPECT_EQ(CountRequestsTo("/test/echo"), static_cast<size_t>(kExchanges));
}

TEST_F(ConnectionReuseTest, TransportsOfShortLivedThreadsTakeTheConnectionOver) {
  // A server of its own: no connection to it is open yet, so the count below starts from nothing.
  orrin::test::TempDir data;
  accountserver::AccountServer own(accountserver::ServerConfig{.dataDir = data.Path(), .testEndpoints = true});
  ASSERT_TRUE(own.Start());
  SetConfiguredCaFile(own.CaFile());
  const CHttpClient keepsLibcurlStarted;

  constexpr int kThreads = 6;
  for (int i = 0; i < kThreads; ++i) {
    int result = -1;
    std::thread flow([&] {
      CHttpClient client;  // like a page flow's transport: made on the thread, gone with it
      result = PostEcho(client, own.BaseUrl());
    });
    flow.join();
    ASSERT_EQ(result, kTransportOk) << "thread " << i;
  }
  EXPECT_EQ(own.ConnectionCount(), 1u);
  EXPECT_EQ(own.RequestCount(), static_cast<uint64_t>(kThreads));
}

TEST_F(ConnectionReuseTest, AnotherTrustedCaFileOpensANewConnection) {
  // The same CA under another name: trusted alike, but the open connection was verified under the
  // first name only.
  orrin::test::TempDir dir;
  const std::string copy = dir.File("copy-of-ca.pem");
  std::filesystem::copy_file(Server().CaFile(), copy);
  CHttpClient client;
  const uint64_t before = Server().ConnectionCount();

  ASSERT_EQ(PostEcho(client, Server().BaseUrl()), kTransportOk);
  ASSERT_EQ(PostEcho(client, Server().BaseUrl()), kTransportOk);
  EXPECT_EQ(Server().ConnectionCount() - before, 1u);
  {
    const ScopedEnvironmentVariable variable(kCaFileVariable, copy);
    ASSERT_EQ(PostEcho(client, Server().BaseUrl()), kTransportOk);
    ASSERT_EQ(PostEcho(client, Server().BaseUrl()), kTransportOk);
  }
  EXPECT_EQ(Server().ConnectionCount() - before, 2u);
}

TEST_F(ConnectionReuseTest, NewConnectionsShareTheTrustedCertificatesReadOnce) {
  // The size probe opens a connection of its own every time.
  constexpr int kProbes = 8;
  const CHttpClient client;
  uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(&client, Url("/test/file?size=10"), size));
  const uint64_t builds = TrustStore::Builds();
  const uint64_t before = Server().ConnectionCount();
  for (int i = 0; i < kProbes; ++i) {
    ASSERT_TRUE(GetFileSize(&client, Url("/test/file?size=10"), size));
  }
  EXPECT_EQ(Server().ConnectionCount() - before, static_cast<uint64_t>(kProbes));
  EXPECT_EQ(TrustStore::Builds(), builds) << "the store built for this CA file serves every new connection";

  // A CA file whose content changed is read again, once.
  orrin::test::TempDir dir;
  const std::string changing = dir.File("ca.pem");
  std::filesystem::copy_file(Server().CaFile(), changing);
  SetConfiguredCaFile(changing);
  ASSERT_TRUE(GetFileSize(&client, Url("/test/file?size=10"), size));
  ASSERT_TRUE(GetFileSize(&client, Url("/test/file?size=10"), size));
  EXPECT_EQ(TrustStore::Builds(), builds + 1);
  {
    std::ofstream append(changing, std::ios::app);
    append << "\n";
  }
  ASSERT_TRUE(GetFileSize(&client, Url("/test/file?size=10"), size));
  EXPECT_EQ(TrustStore::Builds(), builds + 2);
}

}  // namespace
}  // namespace orrin::net
