// Block-wise RSA (PKCS#1 v1.5) with Base64, checked against the openssl command-line tool.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/Base64.h"
#include "net/OpensslTool.h"
#include "net/RsaCrypto.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::ReadFile;
using orrin::test::TempDir;
using test::KeyForm;

// The key's files and their PEM text, with blockSize being the modulus length in bytes: 128 for a
// 1024-bit key, 256 for a 2048-bit one.
struct KeyPair {
  std::string privatePath;
  std::string publicPath;
  std::string privatePem;
  std::string publicPem;
  size_t blockSize = 0;
};

// Bytes of every value, zero included, in an order that differs from block to block.
std::string BinaryText(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // Because 37 is odd, any 256 bytes in a row take each value 0 to 255 once; the sequence starts
    // 11, 48, 85 and so on, so no block repeats the one before.
    bytes[i] = static_cast<char>((i * 37 + 11) % 256);
  }
  return bytes;
}

// Padded Base64 length of `bytes` raw bytes, rounded up to whole four-character groups: 128 bytes
// give 172 characters, 384 give 512.
size_t Base64Length(size_t bytes) { return (bytes + 2) / 3 * 4; }

class RsaCryptoTest : public ::testing::Test {
 protected:
  // A pair made by the openssl tool in this test's folder.
  std::optional<KeyPair> MakeKeyPair(const std::string& name, int bits, KeyForm form) {
    KeyPair pair;
    pair.privatePath = dir_.File(name + ".pem");
    pair.publicPath = dir_.File(name + "-public.pem");
    // The public key file is derived from the private one by the tool; if either step fails the
    // pair is not usable and the caller's ASSERT stops the test.
    if (!test::GenerateRsaKey(pair.privatePath, bits, form) ||
        !test::RunOpenssl("pkey -in '" + pair.privatePath + "' -pubout -out '" + pair.publicPath + "'")) {
      return std::nullopt;
    }
    pair.privatePem = ReadFile(pair.privatePath);
    pair.publicPem = ReadFile(pair.publicPath);
    // Only whole bytes are counted, which is exact for the 1024 and 2048 bits used here.
    pair.blockSize = static_cast<size_t>(bits / 8);
    return pair;
  }

  // The tool writes into this test's folder, and the file's text is handed back; a failing command
  // is recorded but does not stop the test.
  std::string MakeFile(const std::string& name, const std::string& opensslArguments) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(test::RunOpenssl(opensslArguments + " -out '" + path + "'")) << opensslArguments;
    return ReadFile(path);
  }

  TempDir dir_;
};

TEST_F(RsaCryptoTest, RoundTripsAcrossBlockBoundaries) {
  struct Key {
    const char* name;
    int bits;
    KeyForm form;
  };
  for (const Key& key : {Key{"pkcs1-1024", 1024, KeyForm::Pkcs1}, Key{"pkcs8-2048", 2048, KeyForm::Pkcs8}}) {
    SCOPED_TRACE(key.name);
    const std::optional<KeyPair> pair = MakeKeyPair(key.name, key.bits, key.form);
    ASSERT_TRUE(pair.has_value());
    // PKCS#1 v1.5 padding takes 11 bytes of every block, so a 1024-bit key carries at most 117
    // plain bytes per block and a 2048-bit key 245.
    const size_t chunk = pair->blockSize - 11;
    // Sizes on both sides of one and two chunks, so that an off-by-one in the split shows as a
    // wrong block count; for the 1024-bit key, 300 bytes need three blocks.
    for (const size_t size : {size_t{1}, chunk, chunk + 1, 2 * chunk, 2 * chunk + 1, size_t{300}}) {
      SCOPED_TRACE(size);
      const std::string plain = BinaryText(size);
      const std::string cipher = RsaEncryptBase64(pair->publicPem, plain);

      // Ceiling division: 118 bytes with a 117-byte chunk give 2 blocks, so the cipher is 256
      // bytes and 344 Base64 characters.
      const size_t blocks = (size + chunk - 1) / chunk;
      EXPECT_EQ(cipher.size(), Base64Length(blocks * pair->blockSize));
      EXPECT_EQ(RsaDecryptBase64(pair->privatePem, cipher), plain);
      // The tool decrypts the same text block by block, showing that the blocks are plain
      // concatenated RSA blocks rather than something only this code can read.
      EXPECT_EQ(test::OpensslDecryptBlocks(dir_, pair->privatePath, cipher, pair->blockSize), plain);
    }
  }
}

TEST_F(RsaCryptoTest, DecryptsWhatTheOpensslToolEncrypted) {
  const std::optional<KeyPair> pair = MakeKeyPair("key", 1024, KeyForm::Pkcs1);
  ASSERT_TRUE(pair.has_value());
  const std::string plain = BinaryText(250);  // three chunks of at most 117 bytes

  // 128 is the block size of the 1024-bit key; the tool encrypts each chunk separately and joins
  // the results before Base64.
  const std::optional<std::string> cipher = test::OpensslEncryptBlocks(dir_, pair->publicPath, plain, 128);
  ASSERT_TRUE(cipher.has_value());
  EXPECT_EQ(RsaDecryptBase64(pair->privatePem, *cipher), plain);
}

TEST_F(RsaCryptoTest, EmptyInputGivesEmptyText) {
  const std::optional<KeyPair> pair = MakeKeyPair("key", 1024, KeyForm::Pkcs1);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(RsaEncryptBase64(pair->publicPem, ""), "");
  EXPECT_EQ(RsaDecryptBase64(pair->privatePem, ""), "");
}

TEST_F(RsaCryptoTest, KeysThatCannotServeGiveEmptyText) {
  const std::optional<KeyPair> pair = MakeKeyPair("key", 1024, KeyForm::Pkcs1);
  ASSERT_TRUE(pair.has_value());
  // An EC key pair and a passphrase-locked copy of the RSA private key: well-formed PEM that still
  // must not serve for RSA.
  const std::string ecPrivate = MakeFile("ec.pem", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256");
  const std::string ecPublic = MakeFile("ec-public.pem", "pkey -in '" + dir_.File("ec.pem") + "' -pubout");
  const std::string locked =
      MakeFile("locked.pem", "pkey -in '" + pair->privatePath + "' -aes256 -passout pass:secret");
  const std::string plain = "authorization: token";
  const std::string cipher = RsaEncryptBase64(pair->publicPem, plain);
  // The good cipher text decrypts with the right key, so each empty result below comes from the
  // key alone.
  ASSERT_EQ(RsaDecryptBase64(pair->privatePem, cipher), plain);

  struct Case {
    const char* name;
    std::string pem;
  };
  const Case publicKeys[] = {
      {"empty", ""},
      {"not PEM", "hello"},
      {"cut short", pair->publicPem.substr(0, 100)},
      {"a private key", pair->privatePem},
      {"an EC key", ecPublic},
  };
  for (const Case& c : publicKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RsaEncryptBase64(c.pem, plain), "");
  }
  const Case privateKeys[] = {
      {"empty", ""},
      {"not PEM", "hello"},
      {"cut short", pair->privatePem.substr(0, 300)},
      {"the public key", pair->publicPem},
      {"an EC key", ecPrivate},
      {"passphrase-protected, refused without asking", locked},
  };
  for (const Case& c : privateKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RsaDecryptBase64(c.pem, cipher), "");
  }
}

TEST_F(RsaCryptoTest, DamagedCipherTextGivesEmptyText) {
  const std::optional<KeyPair> pair = MakeKeyPair("key", 1024, KeyForm::Pkcs1);
  ASSERT_TRUE(pair.has_value());
  const std::string cipher = RsaEncryptBase64(pair->publicPem, BinaryText(300));
  const std::optional<std::string> blocks = Base64Decode(cipher);
  ASSERT_TRUE(blocks.has_value());
  ASSERT_EQ(blocks->size(), 384u);

  struct Case {
    const char* name;
    std::string text;
  };
  // 384 bytes are three 128-byte blocks; 383 and 385 bytes are not whole blocks. A block of 0x01
  // bytes fails the padding check, and replacing just the middle block shows that one bad block
  // empties the whole result instead of yielding the other blocks' text.
  const Case cases[] = {
      {"not Base64", "@@@@ not a cache value @@@@"},
      {"a line break inside", cipher.substr(0, 64) + "\n" + cipher.substr(64)},
      {"last block one byte short", Base64Encode(blocks->substr(0, 383))},
      {"one byte more than three blocks", Base64Encode(*blocks + "x")},
      {"a block that is no cipher text", Base64Encode(std::string(128, '\x01'))},
      {"second block replaced", Base64Encode(blocks->substr(0, 128) + std::string(128, '\x01') + blocks->substr(256))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RsaDecryptBase64(pair->privatePem, c.text), "");
  }
}

TEST_F(RsaCryptoTest, CipherTextOfAnotherKeyGivesEmptyText) {
  const std::optional<KeyPair> mine = MakeKeyPair("mine", 1024, KeyForm::Pkcs1);
  const std::optional<KeyPair> other = MakeKeyPair("other", 1024, KeyForm::Pkcs1);
  ASSERT_TRUE(mine.has_value() && other.has_value());
  // Three blocks: a foreign block passes the padding check by chance about once in 2^16 tries,
  // all three together practically never.
  const std::string cipher = RsaEncryptBase64(other->publicPem, BinaryText(300));
  // Without this, an empty cipher would make the empty result below prove nothing.
  ASSERT_FALSE(cipher.empty());

  EXPECT_EQ(RsaDecryptBase64(mine->privatePem, cipher), "");
}

// Stands in for a server whose public key is handed out wrapped in Base64, and keeps the private
// key file so the tool can check what was encrypted.
class EncryptPasswordTest : public RsaCryptoTest {
 protected:
  void SetUp() override {
    std::optional<KeyPair> made = MakeKeyPair("server", 1024, KeyForm::Pkcs1);
    ASSERT_TRUE(made.has_value());
    server_ = *made;
    // The server hands out its PEM public key as one line of Base64.
    serverKey_ = MakeFile("server-key.txt", "base64 -A -in '" + server_.publicPath + "'");
    // The tool ends its output with a line break, which is not part of the key text the server
    // would send.
    while (!serverKey_.empty() && serverKey_.back() == '\n') {
      serverKey_.pop_back();
    }
    ASSERT_FALSE(serverKey_.empty());
  }

  KeyPair server_;
  std::string serverKey_;
};

TEST_F(EncryptPasswordTest, ServerPrivateKeyRecoversThePassword) {
  struct Case {
    const char* name;
    std::string password;
    size_t blocks;
  };
  const Case cases[] = {
      {"short", "Passw0rd!", 1},
      {"Chinese characters", "密码Passw0rd", 1},
      {"exactly one chunk", std::string(117, 'p'), 1},
      {"three chunks", std::string(100, 'a') + std::string(50, 'b') + std::string(150, 'c'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string encrypted = EncryptPassword(serverKey_, c.password);
    // The password's UTF-8 bytes are split into 117-byte chunks under the 1024-bit key: 117 bytes
    // fit one block, 300 need three, i.e. 384 bytes or 512 characters.
    EXPECT_EQ(encrypted.size(), Base64Length(c.blocks * 128));
    EXPECT_EQ(test::OpensslDecryptBlocks(dir_, server_.privatePath, encrypted, 128), c.password);
  }
}

TEST_F(EncryptPasswordTest, UnusableInputGivesEmptyText) {
  struct Case {
    const char* name;
    std::string serverKey;
    std::string password;
  };
  // The server key has to be Base64 of a PEM public key; raw PEM, Base64 of other text and Base64
  // of a private key are all refused, as is an empty password.
  const Case cases[] = {
      {"no server key", "", "Passw0rd!"},
      {"no password", serverKey_, ""},
      {"PEM text not wrapped in Base64", server_.publicPem, "Passw0rd!"},
      {"Base64 of something else", Base64Encode("not a key at all"), "Passw0rd!"},
      {"Base64 of a private key", Base64Encode(server_.privatePem), "Passw0rd!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncryptPassword(c.serverKey, c.password), "");
  }
}

}  // namespace
}  // namespace orrin::net
