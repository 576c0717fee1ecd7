// The system's roots come from the hashed directory when it has hash links, from the bundle file
// otherwise; either way a server signed by a system root is accepted, one signed by an authority
// the system does not hold is refused, and the extra CA file still adds trust. The "system" here
// is a temporary hashed directory and bundle made with the openssl tool, so the account server's
// private CA can play a system root.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OpensslTool.h"
#include "net/SystemRoots.h"
#include "net/TrustStore.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::AccountServerTest;
using orrin::test::TempDir;

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// Hands the test's store to the connection, as the transport does with the shared one.
CURLcode UseStore(CURL*, void* sslContext, void* store) {
  auto* trust = static_cast<X509_STORE*>(store);
  if (X509_STORE_up_ref(trust) != 1) {
    return CURLE_SSL_CERTPROBLEM;
  }
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), trust);
  return CURLE_OK;
}

class SystemRootsTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    serverCa_ = dir_.File("server-ca.pem");
    std::filesystem::copy_file(Server().CaFile(), serverCa_);
    otherCa_ = dir_.File("other-ca.pem");
    ASSERT_TRUE(test::RunOpenssl("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Orrin-Other-Root -keyout " +
                                 dir_.File("other-ca.key") + " -out " + otherCa_));
    hashedWithServer_ = HashedDirectory("hashed-server", serverCa_);
    hashedWithOther_ = HashedDirectory("hashed-other", otherCa_);
    plainWithServer_ = dir_.File("plain-server");
    std::filesystem::create_directory(plainWithServer_);
    std::filesystem::copy_file(serverCa_, plainWithServer_ + "/server-ca.pem");
  }

  // A folder holding `caFile` and the links `openssl rehash` makes for it.
  std::string HashedDirectory(const std::string& name, const std::string& caFile) {
    const std::string folder = dir_.File(name);
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(caFile, folder + "/root.pem");
    EXPECT_TRUE(test::RunOpenssl("rehash " + folder));
    EXPECT_TRUE(HasCertificateHashLinks(folder)) << "openssl rehash made no link in " << folder;
    return folder;
  }

  // The result of one POST to the account server over a new connection that trusts `store` alone.
  static CURLcode PostTrusting(X509_STORE* store) {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
      return CURLE_FAILED_INIT;
    }
    const std::string url = Url("/test/echo");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "x=1");
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseStore);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store);
    curl_easy_setopt(
        handle, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result;
  }

  TempDir dir_;
  std::string serverCa_;
  std::string otherCa_;
  std::string hashedWithServer_;
  std::string hashedWithOther_;
  std::string plainWithServer_;
};

TEST_F(SystemRootsTest, ServerSignedByASystemRootIsAcceptedAndAnUnknownOneRefused) {
  const std::string missing = dir_.File("missing.pem");
  struct Case {
    const char* name;
    SystemRootLocations roots;
    std::string extraCaFile;
    CURLcode result;
  };
  const Case cases[] = {
      {"hashed directory holds the server's root", {otherCa_, hashedWithServer_}, "", CURLE_OK},
      {"hashed directory is used without reading the bundle", {missing, hashedWithServer_}, "", CURLE_OK},
      {"hashed directory without the server's root: the bundle is not consulted",
       {serverCa_, hashedWithOther_},
       "",
       CURLE_PEER_FAILED_VERIFICATION},
      {"hashed directory without the server's root, the extra CA file has it",
       {otherCa_, hashedWithOther_},
       serverCa_,
       CURLE_OK},
      {"no hashed directory: the bundle holds the server's root", {serverCa_, dir_.File("no-folder")}, "", CURLE_OK},
      {"no hashed directory: the bundle lacks the server's root",
       {otherCa_, dir_.File("no-folder")},
       "",
       CURLE_PEER_FAILED_VERIFICATION},
      {"folder without hash links: the bundle holds the server's root", {serverCa_, plainWithServer_}, "", CURLE_OK},
      {"folder without hash links: the bundle lacks the server's root",
       {otherCa_, plainWithServer_},
       "",
       CURLE_PEER_FAILED_VERIFICATION},
      {"bundle alone, no directory named", {serverCa_, ""}, "", CURLE_OK},
      {"bundle alone lacks the server's root, the extra CA file has it", {otherCa_, ""}, serverCa_, CURLE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StorePtr store(TrustStore::NewStore(c.roots, c.extraCaFile));
    ASSERT_NE(store, nullptr);

    EXPECT_EQ(PostTrusting(store.get()), c.result);
  }
}

TEST_F(SystemRootsTest, UnreadableExtraCaFileGivesNoStore) {
  EXPECT_EQ(TrustStore::NewStore({serverCa_, hashedWithServer_}, dir_.File("missing.pem")), nullptr);
  const std::string notPem = dir_.File("not-pem.txt");
  orrin::test::WriteFile(notPem, "no certificate here\n");
  EXPECT_EQ(TrustStore::NewStore({serverCa_, hashedWithServer_}, notPem), nullptr);
}

TEST_F(SystemRootsTest, OnlyHashNamedEntriesMakeADirectoryHashed) {
  struct Case {
    const char* entry;
    bool hashed;
  };
  const Case cases[] = {
      {"5ad8a5d6.0", true}, {"5ad8a5d6.12", true}, {"5AD8A5D6.0", false},     {"5ad8a5d6.r0", false},
      {"5ad8a5d.0", false}, {"5ad8a5d6.", false},  {"5ad8a5d6.0.pem", false}, {"ca-root.pem", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TempDir folder;
    orrin::test::WriteFile(folder.File(c.entry), "");
    EXPECT_EQ(HasCertificateHashLinks(folder.Path()), c.hashed);
  }
  EXPECT_FALSE(HasCertificateHashLinks(dir_.File("no-folder")));
  EXPECT_FALSE(HasCertificateHashLinks(""));
}

// The verification result of `certificate` against `store`, the time not checked: 0 when trusted,
// else OpenSSL's error code.
int VerifyAgainst(X509_STORE* store, X509* certificate) {
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  if (context == nullptr || X509_STORE_CTX_init(context, store, certificate, nullptr) != 1) {
    X509_STORE_CTX_free(context);
    return -1;
  }
  X509_STORE_CTX_set_flags(context, X509_V_FLAG_NO_CHECK_TIME);
  const int result = X509_verify_cert(context) == 1 ? 0 : X509_STORE_CTX_get_error(context);
  X509_STORE_CTX_free(context);
  return result;
}

// Every root of the machine's bundle, as libcurl names it, gets the same verdict from a store built
// from the machine's hashed directory alone as from one built from the bundle alone: choosing the
// directory trusts the same roots.
TEST(SystemRootsMachineTest, TheHashedDirectoryTrustsWhatTheBundleTrusts) {
  CURL* handle = curl_easy_init();
  ASSERT_NE(handle, nullptr);
  const char* bundle = nullptr;
  const char* directory = nullptr;
  (void)curl_easy_getinfo(handle, CURLINFO_CAINFO, &bundle);
  (void)curl_easy_getinfo(handle, CURLINFO_CAPATH, &directory);
  const std::string bundlePath = bundle == nullptr ? "" : bundle;
  const std::string directoryPath = directory == nullptr ? "" : directory;
  curl_easy_cleanup(handle);
  if (bundlePath.empty() || !HasCertificateHashLinks(directoryPath)) {
    GTEST_SKIP() << "this libcurl names no bundle and hashed directory";
  }
  const StorePtr fromDirectory(TrustStore::NewStore({"", directoryPath}, ""));
  const StorePtr fromBundle(TrustStore::NewStore({bundlePath, ""}, ""));
  ASSERT_NE(fromDirectory, nullptr);
  ASSERT_NE(fromBundle, nullptr);

  FILE* file = std::fopen(bundlePath.c_str(), "r");
  ASSERT_NE(file, nullptr);
  int trusted = 0;
  while (X509* root = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
    char name[256] = {};
    X509_NAME_oneline(X509_get_subject_name(root), name, sizeof name);
    const int byBundle = VerifyAgainst(fromBundle.get(), root);
    EXPECT_EQ(VerifyAgainst(fromDirectory.get(), root), byBundle) << name;
    trusted += byBundle == 0 ? 1 : 0;
    X509_free(root);
  }
  std::fclose(file);
  EXPECT_GT(trusted, 0) << "no root of " << bundlePath << " verified";
}

}  // namespace
}  // namespace orrin::net
