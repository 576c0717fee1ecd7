// The login token and its encrypted cache in "Config.ini".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <memory>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/TokenKeyPair.h"
#include "platform/ProfileFile.h"
#include "session/CSessionMgr.h"
#include "support/RecordingListener.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::session {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class TokenStoreTest : public ::testing::Test {
 protected:
  // Both the settings file and the logger's folder go into the test's temporary folder, so
  // CachedValue and Log see only what this test produced.
  void SetUp() override {
    session_.SetSettingsPath(base::Utf8ToWide(dir_.File("Config.ini")));
    base::CSdkLogger::Instance().SetLogDirectory(base::Utf8ToWide(dir_.Path()));
    base::CSdkLogger::Instance().SetEnabled(true);
  }
  // The session is a process-wide singleton, so its token and listener are cleared after every
  // test; the listener in the last test lives on that test's stack and must not stay attached.
  void TearDown() override {
    base::CSdkLogger::Instance().SetEnabled(false);
    session_.ResetUserData();
    session_.AttachHost(nullptr);
  }

  // Reads the raw Base64 text under key token in section USER_INFO, as it sits in the file.
  std::string CachedValue() const { return platform::ReadProfileString(dir_.File("Config.ini"), "USER_INFO", "token"); }
  std::string Log() const { return ReadFile(base::CSdkLogger::Instance().Path()); }

  // Decrypts the cache value with the openssl command-line tool, block by block, as an outside check.
  std::string DecryptWithOpensslTool(const std::string& base64) const {
    // The tool decrypts with the same private key the library loads, written to a PEM file it can
    // read.
    WriteFile(dir_.File("key.pem"), net::LoadTokenKeys().privatePem);
    WriteFile(dir_.File("cache.b64"), base64 + "\n");
    // The Base64 is decoded as one line and cut into 128-byte files block.00, block.01 and so on,
    // whose glob order matches their order in the cache. Each file is decrypted with PKCS#1 v1.5
    // padding, and the plain texts are joined.
    const std::string run = "cd '" + dir_.Path() + "' && openssl base64 -d -A -in cache.b64 -out cache.bin && " +
                            "split -b 128 -d cache.bin block. && for b in block.*; do openssl pkeyutl -decrypt " +
                            "-inkey key.pem -pkeyopt rsa_padding_mode:pkcs1 -in $b; done > plain.txt";
    // A failing command returns a text no token can equal, so the comparison fails and shows why.
    if (std::system(run.c_str()) != 0) return "<openssl failed>";
    return ReadFile(dir_.File("plain.txt"));
  }

  TempDir dir_;
  CSessionMgr& session_ = CSessionMgr::Instance();
};

TEST_F(TokenStoreTest, LongTokenIsCachedInBlocksThatOpensslDecrypts) {
  const std::string value(285, 'k');
  const std::string token = "authorization: " + value;  // the cached line, 300 bytes: three blocks
  session_.UpdateToken(value);
  const std::string cached = CachedValue();
  // With PKCS#1 v1.5 padding a 128-byte block carries at most 117 bytes, so 300 bytes take three
  // blocks. That makes 384 encrypted bytes, and 384 / 3 × 4 gives 512 Base64 characters.
  EXPECT_EQ(cached.size(), 512u) << "384 encrypted bytes in Base64";
  // The outside decryption must return the whole line with its prefix, so the prefix is stored
  // along with the value.
  EXPECT_EQ(DecryptWithOpensslTool(cached), token);
  EXPECT_NE(Log().find("UpdateToken: token saved to ini, result=ok"), std::string::npos);

  struct stat info {};
  ASSERT_EQ(stat(dir_.File("Config.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the cache is readable by its owner only";

  // Clearing the in-memory token first means the values below can only come from the file.
  session_.ResetUserData();
  EXPECT_EQ(session_.GetTokenFromIni(), value);
  EXPECT_EQ(session_.TokenLine(), token);
  EXPECT_NE(Log().find("GetTokenFromIni: token loaded, empty=no"), std::string::npos);
}

TEST_F(TokenStoreTest, UnusableCacheGivesAnEmptyToken) {
  struct Case {
    const char* name;
    const char* file;  // null: no settings file at all
  };
  const Case cases[] = {
      {"no file", nullptr},
      {"empty value", "[USER_INFO]\ntoken=\n"},
      {"not Base64", "[USER_INFO]\ntoken=%%%not base64%%%\n"},
      {"wrong length", "[USER_INFO]\ntoken=QUJD\n"},
      {"other section", "[OTHER]\ntoken=QUJD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A token is set before each case, so an empty result proves the reload dropped it rather than
    // keeping the old one.
    session_.UpdateToken("stale");
    // Removing the file makes the "no file" case real even though UpdateToken has just written
    // one.
    std::remove(dir_.File("Config.ini").c_str());
    if (c.file != nullptr) WriteFile(dir_.File("Config.ini"), c.file);
    EXPECT_EQ(session_.GetTokenFromIni(), "");
    EXPECT_EQ(session_.TokenLine(), "") << "a stale token never survives a reload";
  }
  EXPECT_NE(Log().find("GetTokenFromIni: token loaded, empty=yes"), std::string::npos);
}

// A cache written under one key and read under another: copied from another user, or the key
// file was replaced. The player logs in once more; nothing fails and the next login caches anew.
TEST_F(TokenStoreTest, CacheFromAnotherKeyReadsAsNoToken) {
  TempDir writer;
  TempDir reader;
  const std::string otherKeyFile = reader.File("other-key.pem");
  ASSERT_FALSE(net::EnsureUserKeyFile(otherKeyFile).privatePem.empty());
  struct Case {
    const char* name;
    const char* readerVariable;
    std::string readerValue;
  };
  const Case cases[] = {
      {"another user's data folder", "XDG_DATA_HOME", reader.Path()},
      {"a key file named by the setting", "ORRIN_TOKEN_KEY_FILE", otherKeyFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The token is written while the first data folder is in effect; the inner scope ends that
      // before reading.
      const test::ScopedEnvironmentVariable writerHome("XDG_DATA_HOME", writer.Path());
      session_.UpdateToken("written-under-the-first-key");
    }
    const std::string cached = CachedValue();
    ASSERT_FALSE(cached.empty());

    // The reader now looks for its key either in a different data folder or in the key file made
    // above, and neither matches the writer's key.
    const test::ScopedEnvironmentVariable readerKey(c.readerVariable, c.readerValue);
    EXPECT_EQ(session_.GetTokenFromIni(), "");
    EXPECT_EQ(session_.TokenLine(), "");
    EXPECT_EQ(CachedValue(), cached) << "reading leaves the file as it was";
    const std::string log = Log();
    EXPECT_NE(log.find("[INFO] GetTokenFromIni: the cached token does not decrypt with this user's key"),
              std::string::npos);
    EXPECT_NE(log.find("GetTokenFromIni: token loaded, empty=yes"), std::string::npos);
    // A key mismatch is logged as INFO, never as an ERROR.
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;

    // The reader's key is still in effect, so the new token is encrypted with the key that reads
    // it back.
    session_.UpdateToken("after-the-new-login");
    session_.ResetUserData();
    EXPECT_EQ(session_.GetTokenFromIni(), "after-the-new-login");
  }
}

TEST_F(TokenStoreTest, UnwritableCacheKeepsTheTokenInMemory) {
  session_.SetSettingsPath(base::Utf8ToWide(dir_.File("missing-folder/Config.ini")));
  session_.UpdateToken("abc");
  EXPECT_EQ(session_.TokenLine(), "authorization: abc");
  EXPECT_NE(Log().find("UpdateToken: token saved to ini, result=fail"), std::string::npos);
}

TEST_F(TokenStoreTest, LoginFinishAndTokenExpiryReachTheListener) {
  test::RecordingListener listener;
  session_.AttachHost(&listener);
  session_.OnLoginFinish(true);
  EXPECT_TRUE(session_.loggedIn);
  session_.OnTokenExpired();
  session_.OnLoginFinish(false);
  EXPECT_EQ(listener.Calls(),
            (std::vector<std::string>{"OnLoginResult(true)", "OnTokenInvalid()", "OnLoginResult(false)"}));
  const std::string log = Log();
  EXPECT_NE(log.find("[WARN] OnTokenExpired: token has expired, notifying listener"), std::string::npos);
  EXPECT_NE(log.find("[ERROR] Login failed"), std::string::npos);
}

}  // namespace
}  // namespace orrin::session
