// The server's own certificate authority: clients that trust it verify the server, others do not;
// the files it writes are sound; a second start on the same folder reuses them.

#include "OpenSslOwners.h"
#include "PemFiles.h"
#include "ServerTestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace orrin::accountserver::test {
namespace {

// Starts AccountServer instances on temporary folders and checks the TLS set-up that comes from
// their own CA. ExchangeRaw returns the handshake outcome, the verification code and the raw
// reply, so trusted and untrusted clients can be compared on one request. The certificate files
// are also inspected with OpenSSL directly. Later tests restart servers on a folder that already
// holds files, to show that keys are reused and a foreign server certificate is replaced.
const std::string kStatsRequest = "GET /stats HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

mode_t PermissionBits(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Only the permission bits are kept, so the file type bits do not disturb comparisons with 0600.
  return info.st_mode & 0777;
}

TEST(TlsTest, TrustingTheCaVerifiesTheServerAndNotTrustingItFails) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());

  const RawExchange trusted = ExchangeRaw(server.Port(), server.CaFile(), kStatsRequest);
  EXPECT_TRUE(trusted.handshakeOk);
  EXPECT_EQ(trusted.verifyResult, X509_V_OK);
  EXPECT_EQ(trusted.response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);

  // An empty CA path gives the client nothing to trust, so verification and the handshake must
  // fail.
  const RawExchange untrusted = ExchangeRaw(server.Port(), "", kStatsRequest);
  EXPECT_FALSE(untrusted.handshakeOk);
  EXPECT_NE(untrusted.verifyResult, X509_V_OK);

  // With only the default trust store, the server's own CA is unknown and the request fails.
  httplib::SSLClient systemStoreOnly("127.0.0.1", server.Port());
  systemStoreOnly.enable_server_certificate_verification(true);
  systemStoreOnly.set_connection_timeout(10);
  EXPECT_FALSE(systemStoreOnly.Get("/stats"));

  auto verifying = VerifyingClient(server);
  const auto result = verifying->Get("/stats");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "ok");
}

TEST(TlsTest, CertificateFilesAreSound) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());
  const std::filesystem::path caFile = server.CaFile();
  EXPECT_TRUE(caFile.is_absolute());
  EXPECT_EQ(caFile.parent_path(), dataDir.Path());

  X509Ptr ca = ReadCertificateFile(caFile);
  X509Ptr leaf = ReadCertificateFile(dataDir.Path() / "server-cert.pem");
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  EXPECT_EQ(X509_check_ca(leaf.get()), 0);
  EXPECT_EQ(X509_check_ip_asc(leaf.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(leaf.get(), "localhost", 0, 0, nullptr), 1);

  std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE, X509_STORE_free>> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), ca.get());
  std::unique_ptr<X509_STORE_CTX, OpenSslDeleter<X509_STORE_CTX, X509_STORE_CTX_free>> context(X509_STORE_CTX_new());
  X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), nullptr);
  // Strict mode makes OpenSSL reject chains that lenient checking would still accept.
  X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_X509_STRICT);
  EXPECT_EQ(X509_verify_cert(context.get()), 1)
      << X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));

  for (const char* privateFile : {"ca-key.pem", "server-key.pem", "negotiation-key.pem"}) {
    SCOPED_TRACE(privateFile);
    // Private keys are readable by the owner only, and the folder grants nothing to group or
    // others.
    EXPECT_EQ(PermissionBits(dataDir.Path() / privateFile), 0600u);
  }
  EXPECT_EQ(PermissionBits(dataDir.Path()) & 0077, 0u);
}

TEST(TlsTest, SecondStartOnTheSameFolderReusesTheCaAndTheKeys) {
  TempDir dataDir;
  std::string firstCa, firstServerKey, firstPubkey;
  {
    AccountServer first(ServerConfig{dataDir.Path().string()});
    ASSERT_TRUE(first.Start());
    firstCa = ReadFile(first.CaFile());
    firstServerKey = ReadFile(dataDir.Path() / "server-key.pem");
    // The negotiate reply is kept so a later start can be checked for returning exactly the same
    // body.
    const auto answer = PostForm(*VerifyingClient(first), "/account/negotiate", EnvelopeFields());
    ASSERT_TRUE(answer);
    firstPubkey = answer->body;
  }
  ASSERT_FALSE(firstCa.empty());

  AccountServer second(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(ReadFile(second.CaFile()), firstCa);
  EXPECT_EQ(ReadFile(dataDir.Path() / "server-key.pem"), firstServerKey);
  const auto answer = PostForm(*VerifyingClient(second), "/account/negotiate", EnvelopeFields());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, firstPubkey);

  // The same object starts again after a stop.
  second.Stop();
  // Start must work again on the same object after Stop.
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(ExchangeRaw(second.Port(), second.CaFile(), kStatsRequest).verifyResult, X509_V_OK);
}

TEST(TlsTest, AServerCertificateFromAnotherCaIsReplaced) {
  TempDir dataDir;
  TempDir otherDir;
  {
    AccountServer first(ServerConfig{dataDir.Path().string()});
    AccountServer other(ServerConfig{otherDir.Path().string()});
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(other.Start());
  }
  // The folder now holds a server certificate and key issued by a different CA than its own
  // ca-cert.pem.
  std::filesystem::copy_file(otherDir.Path() / "server-cert.pem", dataDir.Path() / "server-cert.pem",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(otherDir.Path() / "server-key.pem", dataDir.Path() / "server-key.pem",
                             std::filesystem::copy_options::overwrite_existing);

  AccountServer restarted(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(restarted.Start());
  // Verification against the folder's own CA succeeds only if the start replaced the foreign
  // certificate.
  EXPECT_EQ(ExchangeRaw(restarted.Port(), restarted.CaFile(), kStatsRequest).verifyResult, X509_V_OK);
}

TEST(TlsTest, StartFailsWhenThePortIsTaken) {
  TempDir dataDir;
  AccountServer first(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(first.Start());
  // The second server asks for the port the first one holds, so Start must return false.
  AccountServer second(ServerConfig{dataDir.Path().string(), "127.0.0.1", first.Port()});
  EXPECT_FALSE(second.Start());
}

}  // namespace
}  // namespace orrin::accountserver::test
