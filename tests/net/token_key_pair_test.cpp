// The key pair of the token cache: the built-in default and the ORRIN_TOKEN_KEY_FILE setting.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/OpensslTool.h"
#include "net/RsaCrypto.h"
#include "net/TokenKeyPair.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::ReadFile;
using orrin::test::TempDir;
using orrin::test::WriteFile;
using test::KeyForm;

constexpr char kVariable[] = "ORRIN_TOKEN_KEY_FILE";

// Sets or clears ORRIN_TOKEN_KEY_FILE for one scope and restores the previous state afterwards.
class KeyFileSetting {
 public:
  explicit KeyFileSetting(const std::optional<std::string>& value) {
    if (const char* old = std::getenv(kVariable)) {
      previous_ = old;
    }
    Apply(value);
  }
  ~KeyFileSetting() { Apply(previous_); }
  KeyFileSetting(const KeyFileSetting&) = delete;
  KeyFileSetting& operator=(const KeyFileSetting&) = delete;

  static void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(kVariable, value->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
  }

 private:
  std::optional<std::string> previous_;
};

std::string TokenOfLength(size_t length) {
  std::string token = "authorization: ";
  for (size_t i = 0; token.size() < length; ++i) {
    token += static_cast<char>('A' + i % 26);
  }
  return token;
}

TokenKeys BuiltInKeys() {
  const KeyFileSetting unset(std::nullopt);
  return LoadTokenKeys();
}

TEST(TokenKeyPairTest, BuiltInPairServesWhenTheSettingIsUnsetOrEmpty) {
  TempDir dir;
  for (const std::optional<std::string>& value : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    const KeyFileSetting setting(value);
    const TokenKeys keys = LoadTokenKeys();

    EXPECT_EQ(keys.publicPem.size(), 272u);
    EXPECT_EQ(keys.privatePem.size(), 887u);
    EXPECT_EQ(keys.publicPem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
    EXPECT_EQ(keys.privatePem.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
    // The two halves belong together: the tool derives exactly this public key from the private one.
    WriteFile(dir.File("builtin.pem"), keys.privatePem);
    EXPECT_EQ(test::OpensslPublicPem(dir, dir.File("builtin.pem")), keys.publicPem);
  }
}

TEST(TokenKeyPairTest, TokenOf300BytesIsThreeBlocksThatTheOpensslToolDecrypts) {
  TempDir dir;
  const TokenKeys keys = BuiltInKeys();
  const std::string token = TokenOfLength(300);

  const std::string cached = RsaEncryptBase64(keys.publicPem, token);

  EXPECT_EQ(cached.size(), 512u);  // 3 blocks of 128 bytes
  WriteFile(dir.File("builtin.pem"), keys.privatePem);
  EXPECT_EQ(test::OpensslDecryptBlocks(dir, dir.File("builtin.pem"), cached, 128), token);
  EXPECT_EQ(RsaDecryptBase64(keys.privatePem, cached), token);
}

TEST(TokenKeyPairTest, KeyFileReplacesTheBuiltInPair) {
  struct Case {
    const char* name;
    int bits;
    KeyForm form;
  };
  const TokenKeys builtIn = BuiltInKeys();
  const std::string token = TokenOfLength(300);
  for (const Case& c : {Case{"PKCS#1, 1024 bits", 1024, KeyForm::Pkcs1}, Case{"PKCS#8, 2048 bits", 2048, KeyForm::Pkcs8}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string keyPath = dir.File("token-key.pem");
    ASSERT_TRUE(test::GenerateRsaKey(keyPath, c.bits, c.form));
    const KeyFileSetting setting(keyPath);

    const TokenKeys keys = LoadTokenKeys();

    EXPECT_EQ(test::OpensslPublicPem(dir, keyPath), keys.publicPem);
    const std::string cached = RsaEncryptBase64(keys.publicPem, token);
    ASSERT_FALSE(cached.empty());
    const size_t blockSize = static_cast<size_t>(c.bits / 8);
    EXPECT_EQ(test::OpensslDecryptBlocks(dir, keyPath, cached, blockSize), token);
    EXPECT_EQ(RsaDecryptBase64(ReadFile(keyPath), cached), token);
    EXPECT_EQ(RsaDecryptBase64(keys.privatePem, cached), token);
    EXPECT_EQ(RsaDecryptBase64(builtIn.privatePem, cached), "");
  }
}

TEST(TokenKeyPairTest, UnusableKeyFileEmptiesBothHalves) {
  TempDir dir;
  ASSERT_TRUE(test::GenerateRsaKey(dir.File("rsa.pem"), 1024, KeyForm::Pkcs1));
  ASSERT_TRUE(test::RunOpenssl("pkey -in '" + dir.File("rsa.pem") + "' -pubout -out '" + dir.File("public.pem") + "'"));
  ASSERT_TRUE(test::RunOpenssl("pkey -in '" + dir.File("rsa.pem") + "' -aes256 -passout pass:secret -out '" +
                               dir.File("locked.pem") + "'"));
  ASSERT_TRUE(test::RunOpenssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + dir.File("ec.pem") + "'"));
  WriteFile(dir.File("garbage.pem"), "-----BEGIN RSA PRIVATE KEY-----\nnot a key\n-----END RSA PRIVATE KEY-----\n");
  WriteFile(dir.File("empty.pem"), "");

  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing file", dir.File("missing.pem")},
      {"a folder", dir.Path()},
      {"empty file", dir.File("empty.pem")},
      {"damaged key", dir.File("garbage.pem")},
      {"public key only", dir.File("public.pem")},
      {"passphrase-protected key", dir.File("locked.pem")},
      {"EC key", dir.File("ec.pem")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFileSetting setting(c.path);

    const TokenKeys keys = LoadTokenKeys();

    EXPECT_EQ(keys.publicPem, "");
    EXPECT_EQ(keys.privatePem, "");
    EXPECT_EQ(RsaEncryptBase64(keys.publicPem, TokenOfLength(40)), "") << "nothing may be cached";
  }
}

TEST(TokenKeyPairTest, FileIsReadAgainWhenTheSettingChanges) {
  TempDir dir;
  const std::string good = dir.File("good.pem");
  ASSERT_TRUE(test::GenerateRsaKey(good, 1024, KeyForm::Pkcs1));
  const std::optional<std::string> goodPublic = test::OpensslPublicPem(dir, good);
  const TokenKeys builtIn = BuiltInKeys();

  const KeyFileSetting setting(good);
  EXPECT_EQ(LoadTokenKeys().publicPem, goodPublic);
  KeyFileSetting::Apply(dir.File("missing.pem"));
  EXPECT_EQ(LoadTokenKeys().publicPem, "");
  KeyFileSetting::Apply(good);
  EXPECT_EQ(LoadTokenKeys().publicPem, goodPublic);
  KeyFileSetting::Apply(std::nullopt);
  EXPECT_EQ(LoadTokenKeys().publicPem, builtIn.publicPem);
}

TEST(TokenKeyPairTest, UnusableFileIsReportedByOneErrorLine) {
  TempDir dir;
  auto& logger = base::CSdkLogger::Instance();
  logger.SetLogDirectory(base::Utf8ToWide(dir.Path()));
  logger.SetEnabled(true);
  const std::string broken = dir.File("broken.pem");
  WriteFile(broken, "no key here");
  {
    const KeyFileSetting setting(broken);
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(LoadTokenKeys().privatePem, "");
    }
  }
  logger.SetEnabled(false);

  std::istringstream log(ReadFile(logger.Path()));
  int errorLines = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find("[ERROR]") != std::string::npos) {
      ++errorLines;
      EXPECT_NE(line.find(broken), std::string::npos) << line;
    }
  }
  EXPECT_EQ(errorLines, 1);
}

}  // namespace
}  // namespace orrin::net
