// TLS is verified on every exchange: an unknown certificate authority or a certificate for
// another host fails, and the extra CA file (environment variable before setting) adds trust.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/Text.h"
#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/FileTransfers.h"
#include "net/TlsTrust.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::AccountServerTest;
using orrin::test::ScopedEnvironmentVariable;

// Each test starts with no configured CA file, so trust comes only from what a case sets.
class TlsTrustTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    SetConfiguredCaFile("");
  }

  // A new client for each exchange: a kept-alive connection would be reused under the trust it
  // was first verified with.
  static int PostEcho() {
    CHttpClient client;
    HttpRequest request;
    request.url = Url("/test/echo");
    return client.Post(request);
  }

  orrin::test::TempDir dir_;
};

TEST_F(TlsTrustTest, ExtraCaFileComesFromTheEnvironmentBeforeTheSetting) {
  const std::string missing = dir_.File("missing-ca.pem");
  struct Case {
    const char* name;
    std::optional<std::string> variable;
    std::string setting;
    int result;
  };
  // Results are compared as one int, so libcurl codes and kTransportOk share one range. A variable
  // naming a missing file yields CURLE_SSL_CACERT_BADFILE even though the setting is right, which
  // shows that the setting is not used as a fallback once the variable is set.
  const Case cases[] = {
      {"no extra CA: the server's own CA is unknown", std::nullopt, "", CURLE_PEER_FAILED_VERIFICATION},
      {"setting names the CA", std::nullopt, Server().CaFile(), kTransportOk},
      {"variable names the CA", Server().CaFile(), "", kTransportOk},
      {"variable wins over a wrong setting", Server().CaFile(), missing, kTransportOk},
      {"variable wins over a right setting", missing, Server().CaFile(), CURLE_SSL_CACERT_BADFILE},
      {"empty variable counts as unset", std::string(), Server().CaFile(), kTransportOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The variable is held only for this iteration, so no case carries its environment into the
    // next.
    const ScopedEnvironmentVariable variable(kCaFileVariable, c.variable);
    SetConfiguredCaFile(c.setting);

    const int result = PostEcho();

    EXPECT_EQ(result, c.result) << DescribeTransportResult(result);
  }
}

TEST_F(TlsTrustTest, EveryTransferRefusesAnUnknownAuthorityAndAcceptsTheConfiguredOne) {
  const std::wstring path = base::Utf8ToWide(dir_.File("download.bin"));
  const std::string fileUrl = Url("/test/file?size=1000");
  struct Case {
    const char* name;
    std::function<bool()> transfer;
  };
  const Case cases[] = {
      {"Post", [&] { return PostEcho() == kTransportOk; }},
      {"DownloadToFile",
       [&] {
         CHttpClient client;
         return DownloadToFile(client, fileUrl, path);
       }},
      {"GetFileSize",
       [&] {
         const CHttpClient client;
         uint64_t size = 0;
         return GetFileSize(&client, fileUrl, size);
       }},
      {"DownloadFilebyOffset", [&] { return DownloadFilebyOffset(fileUrl, path, 0, nullptr, nullptr, nullptr); }},
  };
  // Each transfer runs twice: without the extra CA it must fail, then with the server's CA it must
  // succeed, so a transfer that skipped verification would fail the first check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetConfiguredCaFile("");
    EXPECT_FALSE(c.transfer());
    SetConfiguredCaFile(Server().CaFile());
    EXPECT_TRUE(c.transfer());
  }
}

TEST_F(TlsTrustTest, CertificateForAnotherHostIsRefused) {
  // The server's certificate names 127.0.0.1 and localhost; 127.0.0.2 is the same machine under a
  // name the certificate does not carry.
  orrin::test::TempDir otherData;
  // A second server with its own data folder and its own CA, listening on 127.0.0.2.
  accountserver::AccountServer other(
      accountserver::ServerConfig{.dataDir = otherData.Path(), .host = "127.0.0.2", .testEndpoints = true});
  ASSERT_TRUE(other.Start());
  // Its own CA is trusted, so the only thing that can fail is the name check.
  SetConfiguredCaFile(other.CaFile());
  CHttpClient client;
  HttpRequest request;
  request.url = other.BaseUrl() + "/test/echo";

  EXPECT_EQ(client.Post(request), CURLE_PEER_FAILED_VERIFICATION);

  // The first server's port, reached under the name localhost, which its certificate carries.
  request.url = "https://localhost:" + std::to_string(Server().Port()) + "/test/echo";
  SetConfiguredCaFile(Server().CaFile());
  EXPECT_EQ(client.Post(request), kTransportOk) << "the name the certificate carries is accepted";
}

}  // namespace
}  // namespace orrin::net
