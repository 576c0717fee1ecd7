// Passwords at rest: the database holds a PBKDF2-HMAC-SHA256 digest with a salt of its own per
// account and the server's default round count, and nowhere the password itself.

#include "ServerTestSupport.h"
#include "net/RsaCrypto.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace orrin::accountserver::test {
namespace {

constexpr const char* kPassword = "Plain7Secret";

// One row of the three password columns of the accounts table.
struct StoredHash {
  std::string digest;
  std::string salt;
  int iterations = 0;
};

// Opens the database read-only and returns an empty list if it cannot be opened; rows come in id
// order, so the first entry is the first account registered.
std::vector<StoredHash> StoredHashes(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  std::vector<StoredHash> hashes;
  if (sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when opening fails, so it is closed before
    // returning.
    sqlite3_close(raw);
    return hashes;
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> connection(raw, sqlite3_close);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(raw, "SELECT password_digest, password_salt, password_iterations FROM accounts ORDER BY id", -1,
                     &statement, nullptr);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(statement, sqlite3_finalize);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto blob = [statement](int column) {
      return std::string(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                         static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    };
    hashes.push_back({blob(0), blob(1), sqlite3_column_int(statement, 2)});
  }
  return hashes;
}

// Recomputes the digest with OpenSSL; 32 bytes is the output size of SHA-256, the length the
// stored digest is compared at.
std::string Pbkdf2(const std::string& password, const std::string& salt, int iterations) {
  std::string digest(32, '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                    EVP_sha256(), static_cast<int>(digest.size()), reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Both accounts share one password, sent encrypted with the key from /account/negotiate; stopping
// the server before reading leaves the database as it last wrote it.
TEST(PasswordStorageTest, OnlySaltedSlowHashesAreStored) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());
  const auto client = VerifyingClient(server);
  const auto negotiated = PostForm(*client, "/account/negotiate", EnvelopeFields());
  ASSERT_TRUE(negotiated);
  const std::string key = ParseJson(negotiated->body)["data"]["pubkey"].asString();
  for (const char* name : {"alice2024", "bobby2024"}) {
    FieldList fields = EnvelopeFields();
    fields.emplace_back("username", name);
    fields.emplace_back("password", net::EncryptPassword(key, kPassword));
    const auto registered = PostForm(*client, "/account/register", fields);
    ASSERT_TRUE(registered);
    ASSERT_EQ(ParseJson(registered->body)["errno"], 0) << registered->body;
  }
  server.Stop();

  const auto database = dataDir.Path() / "accounts.sqlite";
  const auto hashes = StoredHashes(database);
  ASSERT_EQ(hashes.size(), 2u);
  for (const StoredHash& hash : hashes) {
    EXPECT_EQ(hash.salt.size(), 16u);
    EXPECT_EQ(hash.iterations, ServerSettings{}.passwordIterations);
    EXPECT_GE(hash.iterations, 600000);
    // Matching a digest recomputed from the stored salt and round count shows that the hash is
    // PBKDF2-HMAC-SHA256 and nothing else.
    EXPECT_EQ(hash.digest, Pbkdf2(kPassword, hash.salt, hash.iterations));
  }
  EXPECT_NE(hashes[0].salt, hashes[1].salt);
  // Different salts make one password hash differently, so equal passwords cannot be spotted in
  // the table.
  EXPECT_NE(hashes[0].digest, hashes[1].digest) << "the same password hashes differently per account";
  // A scan of the raw file bytes, which also catches the password stored in any column or page
  // outside the three read above.
  EXPECT_EQ(FileBytes(database).find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace orrin::accountserver::test
