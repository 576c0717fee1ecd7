// The key pair of the token cache: the user's own pair made on first use, and the
// ORRIN_TOKEN_KEY_FILE setting.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/OpensslTool.h"
#include "net/RsaCrypto.h"
#include "net/TokenKeyPair.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::ReadFile;
using orrin::test::ScopedEnvironmentVariable;
using orrin::test::TempDir;
using orrin::test::WriteFile;
using test::KeyForm;

// ORRIN_TOKEN_KEY_FILE for one scope.
class KeyFileSetting : public ScopedEnvironmentVariable {
 public:
  explicit KeyFileSetting(const std::optional<std::string>& value)
      : ScopedEnvironmentVariable("ORRIN_TOKEN_KEY_FILE", value) {}
};

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

std::string TokenOfLength(size_t length) {
  std::string token = "authorization: ";
  for (size_t i = 0; token.size() < length; ++i) {
    token += static_cast<char>('A' + i % 26);
  }
  return token;
}

TokenKeys UserKeys() {
  const KeyFileSetting unset(std::nullopt);
  return LoadTokenKeys();
}

TEST(TokenKeyPairTest, UserPairIsMadeOnFirstUseAndKeptForTheUserAlone) {
  struct Case {
    const char* name;
    const char* dataHome;        // XDG_DATA_HOME inside the case's folder; null: unset
    const char* home;            // HOME inside the case's folder
    const char* keyFile;         // where the pair must end up
    const char* existingFolder;  // made beforehand with mode 0755; null: none
  };
  const Case cases[] = {
      {"XDG_DATA_HOME that does not exist yet", "data/share", "home", "data/share/OrrinGameSDK/token-key.pem", nullptr},
      {"HOME when XDG_DATA_HOME is unset", nullptr, "home", "home/.local/share/OrrinGameSDK/token-key.pem", nullptr},
      {"a relative XDG_DATA_HOME is ignored", "relative", "home", "home/.local/share/OrrinGameSDK/token-key.pem",
       nullptr},
      {"a folder made before with a wider mode is narrowed", "data", "home", "data/OrrinGameSDK/token-key.pem",
       "data/OrrinGameSDK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.existingFolder != nullptr) {
      std::filesystem::create_directories(dir.File(c.existingFolder));
      ::chmod(dir.File(c.existingFolder).c_str(), 0755);
    }
    const std::optional<std::string> dataHome =
        c.dataHome == nullptr
            ? std::nullopt
            : std::optional<std::string>(std::string(c.dataHome) == "relative" ? c.dataHome : dir.File(c.dataHome));
    const ScopedEnvironmentVariable dataVariable("XDG_DATA_HOME", dataHome);
    const ScopedEnvironmentVariable homeVariable("HOME", dir.File(c.home));

    const TokenKeys keys = UserKeys();

    const std::string keyFile = dir.File(c.keyFile);
    ASSERT_FALSE(keys.privatePem.empty());
    EXPECT_EQ(ReadFile(keyFile), keys.privatePem);
    EXPECT_EQ(keys.privatePem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    EXPECT_EQ(test::OpensslPublicPem(dir, keyFile), keys.publicPem) << "the halves belong together";
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(ModeOf(std::filesystem::path(keyFile).parent_path().string()), 0700u);
    EXPECT_EQ(UserKeys().privatePem, keys.privatePem) << "the next use reads the same pair";
  }
}

TEST(TokenKeyPairTest, TwoUsersGetDifferentPairsAndNeitherReadsTheOthersCache) {
  TempDir first;
  TempDir second;
  TokenKeys firstKeys;
  TokenKeys secondKeys;
  {
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", first.Path());
    firstKeys = UserKeys();
  }
  {
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", second.Path());
    secondKeys = UserKeys();
  }
  ASSERT_FALSE(firstKeys.publicPem.empty());
  ASSERT_FALSE(secondKeys.publicPem.empty());
  EXPECT_NE(firstKeys.publicPem, secondKeys.publicPem);

  const std::string token = "authorization: Bearer first-users-token";
  const std::string cached = RsaEncryptBase64(firstKeys.publicPem, token);
  EXPECT_EQ(RsaDecryptBase64(firstKeys.privatePem, cached), token);
  EXPECT_NE(RsaDecryptBase64(secondKeys.privatePem, cached), token);
}

TEST(TokenKeyPairTest, AKeyFileAlreadyThereIsKeptAndItsModeNarrowed) {
  TempDir dir;
  const std::string keyFile = dir.File("token-key.pem");
  ASSERT_TRUE(test::GenerateRsaKey(keyFile, 1024, KeyForm::Pkcs1));
  ::chmod(keyFile.c_str(), 0644);
  const std::string before = ReadFile(keyFile);

  const TokenKeys keys = EnsureUserKeyFile(keyFile);

  EXPECT_EQ(ReadFile(keyFile), before) << "an existing key is never replaced";
  EXPECT_EQ(test::OpensslPublicPem(dir, keyFile), keys.publicPem);
  EXPECT_EQ(ModeOf(keyFile), 0600u);
}

// Threads racing for the first use stand in for two processes started at once: the file system,
// not a lock of ours, decides which pair is kept, and everyone ends with that one.
TEST(TokenKeyPairTest, RacingFirstUsesEndWithOnePair) {
  TempDir dir;
  const std::string keyFile = dir.File("token-key.pem");
  constexpr int kRacers = 6;
  std::vector<TokenKeys> results(kRacers);
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.emplace_back([&results, &keyFile, i] { results[static_cast<size_t>(i)] = EnsureUserKeyFile(keyFile); });
  }
  for (std::thread& racer : racers) {
    racer.join();
  }
  ASSERT_FALSE(results[0].privatePem.empty());
  for (const TokenKeys& keys : results) {
    EXPECT_EQ(keys.privatePem, results[0].privatePem);
  }
  EXPECT_EQ(ReadFile(keyFile), results[0].privatePem);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"token-key.pem"}) << "no temporary file is left behind";
}

TEST(TokenKeyPairTest, NoPlaceForTheUserPairDisablesTheCache) {
  TempDir dir;
  WriteFile(dir.File("a-file"), "not a folder");
  struct Case {
    const char* name;
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
  };
  const Case cases[] = {
      {"the data folder's place is a file", dir.File("a-file"), dir.Path()},
      {"neither XDG_DATA_HOME nor HOME", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironmentVariable dataVariable("XDG_DATA_HOME", c.dataHome);
    const ScopedEnvironmentVariable homeVariable("HOME", c.home);

    const TokenKeys keys = UserKeys();

    EXPECT_EQ(keys.publicPem, "");
    EXPECT_EQ(keys.privatePem, "");
  }
}

TEST(TokenKeyPairTest, TokenOf300BytesIsThreeBlocksThatTheOpensslToolDecrypts) {
  TempDir dir;
  const TokenKeys keys = UserKeys();
  const std::string token = TokenOfLength(300);

  const std::string cached = RsaEncryptBase64(keys.publicPem, token);

  EXPECT_EQ(cached.size(), 512u);  // 3 blocks of 128 bytes
  WriteFile(dir.File("user.pem"), keys.privatePem);
  EXPECT_EQ(test::OpensslDecryptBlocks(dir, dir.File("user.pem"), cached, 128), token);
  EXPECT_EQ(RsaDecryptBase64(keys.privatePem, cached), token);
}

TEST(TokenKeyPairTest, KeyFileReplacesTheUserPair) {
  struct Case {
    const char* name;
    int bits;
    KeyForm form;
  };
  const TokenKeys userKeys = UserKeys();
  const std::string token = TokenOfLength(300);
  for (const Case& c :
       {Case{"PKCS#1, 1024 bits", 1024, KeyForm::Pkcs1}, Case{"PKCS#8, 2048 bits", 2048, KeyForm::Pkcs8}}) {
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
    EXPECT_EQ(RsaDecryptBase64(userKeys.privatePem, cached), "");
  }
}

TEST(TokenKeyPairTest, UnusableKeyFileEmptiesBothHalves) {
  TempDir dir;
  ASSERT_TRUE(test::GenerateRsaKey(dir.File("rsa.pem"), 1024, KeyForm::Pkcs1));
  ASSERT_TRUE(test::RunOpenssl("pkey -in '" + dir.File("rsa.pem") + "' -pubout -out '" + dir.File("public.pem") + "'"));
  ASSERT_TRUE(test::RunOpenssl("pkey -in '" + dir.File("rsa.pem") + "' -aes256 -passout pass:secret -out '" +
                               dir.File("locked.pem") + "'"));
  ASSERT_TRUE(
      test::RunOpenssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + dir.File("ec.pem") + "'"));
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
  const TokenKeys userKeys = UserKeys();

  KeyFileSetting setting(good);
  EXPECT_EQ(LoadTokenKeys().publicPem, goodPublic);
  setting.Set(dir.File("missing.pem"));
  EXPECT_EQ(LoadTokenKeys().publicPem, "");
  setting.Set(good);
  EXPECT_EQ(LoadTokenKeys().publicPem, goodPublic);
  setting.Set(std::nullopt);
  EXPECT_EQ(LoadTokenKeys().publicPem, userKeys.publicPem);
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
