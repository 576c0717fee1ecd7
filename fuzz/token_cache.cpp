// The cached login token ("Config.ini", [USER_INFO] token) as the session decodes it: Base64 text
// of RSA blocks whose plain text is the line "authorization: <token>". Also the token line
// lookup in an answer's header text, which hands the token to the cache in the first place.
//
// The key pair is made once for the run, so the target does not depend on where the library
// keeps its own. A token that is encrypted with it must decode back to the same token.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "net/Base64.h"
#include "net/RsaCrypto.h"
#include "net/TokenHeader.h"

namespace {

struct Keys {
  std::string publicPem;
  std::string privatePem;
};

std::string PemOf(EVP_PKEY* key, bool privateHalf) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  const int written = privateHalf ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                                  : PEM_write_bio_PUBKEY(bio.get(), key);
  ORRIN_FUZZ_CHECK(written == 1);
  char* text = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &text);
  return std::string(text, static_cast<size_t>(length));
}

// A 1024-bit pair, the size of the token cache's blocks.
const Keys& RunKeys() {
  static const Keys keys = [] {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), &EVP_PKEY_free);
    ORRIN_FUZZ_CHECK(key != nullptr);
    return Keys{PemOf(key.get(), false), PemOf(key.get(), true)};
  }();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Keys& keys = RunKeys();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The cached value as the session reads it. Reading the key takes far longer than anything
  // else here, and the decoder reads it before it looks at the text, so values that are not even
  // Base64 (refused right after the key is read) stop at the Base64 layer.
  if (const std::optional<std::string> bytes = orrin::net::Base64Decode(input)) {
    // Texts whose last letter carries stray low bits ("QR==" for "QQ==") decode as well, so only the
    // bytes, not the text, must survive a second pass.
    ORRIN_FUZZ_CHECK(orrin::net::Base64Decode(orrin::net::Base64Encode(*bytes)) == bytes);
    const std::string line = orrin::net::RsaDecryptBase64(keys.privatePem, input);
    ORRIN_FUZZ_CHECK(line.empty() || !bytes->empty());
    (void)orrin::net::TokenValueOfLine(line);
  }
  (void)orrin::net::TokenValueOfLine(input);
  ORRIN_FUZZ_CHECK(orrin::net::Base64Decode(orrin::net::Base64Encode(input)) == std::optional<std::string>(input));

  // An answer's header text: the token found is one line's value.
  if (const std::optional<std::string> token = orrin::net::FindTokenValue(input)) {
    ORRIN_FUZZ_CHECK(token->find("\r\n") == std::string::npos);
  }

  // The input as a token: what the cache stores must give it back. Tokens are header values of one
  // line; up to 200 characters take one or two blocks. RSA is slow next to the rest, so only
  // inputs that start with '~' are tried, which keeps the other checks' rate up.
  if (size > 1 && size <= 200 && input.front() == '~' && input.find_first_of("\r\n") == std::string_view::npos) {
    const std::string stored = orrin::net::RsaEncryptBase64(keys.publicPem, orrin::net::TokenHeaderLine(input));
    ORRIN_FUZZ_CHECK(!stored.empty());
    const std::optional<std::string> back =
        orrin::net::TokenValueOfLine(orrin::net::RsaDecryptBase64(keys.privatePem, stored));
    ORRIN_FUZZ_CHECK(back.has_value() && *back == input);
  }
  return 0;
}
