#include "net/RsaCrypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include <optional>
#include <utility>

#include "base/CSdkLogger.h"
#include "net/Base64.h"
#include "net/PemKey.h"

namespace orrin::net {
namespace {

constexpr size_t kPkcs1Overhead = 11;

// Newer OpenSSL releases answer a PKCS#1 v1.5 block that does not decrypt with random bytes
// instead of an error ("implicit rejection"). The token cache must tell a foreign or damaged value
// from a real token, so decryption asks for the explicit error. Releases that do not know the
// parameter ignore it.
constexpr char kImplicitRejectionParam[] = "implicit-rejection";

// Failures here leave entries in OpenSSL's per-thread error queue; they are dropped when an
// operation ends so that the TLS code running next on the same thread does not read them as its own.
class ErrorQueueCleaner {
 public:
  ErrorQueueCleaner() = default;
  ErrorQueueCleaner(const ErrorQueueCleaner&) = delete;
  ErrorQueueCleaner& operator=(const ErrorQueueCleaner&) = delete;
  ~ErrorQueueCleaner() { ERR_clear_error(); }
};

// k, the size in bytes of every cipher block of `key`; 0 when the key cannot carry a padded block.
[[nodiscard]] size_t CipherBlockSize(const EVP_PKEY& key) {
  const int size = EVP_PKEY_get_size(&key);
  if (size <= static_cast<int>(kPkcs1Overhead)) {
    return 0;
  }
  return static_cast<size_t>(size);
}

[[nodiscard]] EvpPkeyCtxPtr EncryptContext(EVP_PKEY& key) {
  EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, &key, nullptr));
  if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
    return nullptr;
  }
  return context;
}

[[nodiscard]] EvpPkeyCtxPtr DecryptContext(EVP_PKEY& key) {
  EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, &key, nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
    return nullptr;
  }
  unsigned int implicitRejection = 0;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(kImplicitRejectionParam, &implicitRejection),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_PKEY_CTX_set_params(context.get(), params) <= 0) {
    return nullptr;
  }
  return context;
}

[[nodiscard]] const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The k-byte cipher blocks of `plain`, concatenated.
[[nodiscard]] std::optional<std::string> EncryptBlocks(EVP_PKEY& key, std::string_view plain) {
  const size_t blockSize = CipherBlockSize(key);
  EvpPkeyCtxPtr context = EncryptContext(key);
  if (blockSize == 0 || !context) {
    return std::nullopt;
  }
  const size_t chunkSize = blockSize - kPkcs1Overhead;
  std::string cipher;
  cipher.reserve((plain.size() + chunkSize - 1) / chunkSize * blockSize);
  for (size_t offset = 0; offset < plain.size(); offset += chunkSize) {
    const std::string_view chunk = plain.substr(offset, chunkSize);
    const size_t start = cipher.size();
    cipher.resize(start + blockSize);
    size_t written = blockSize;
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(cipher.data() + start), &written, Bytes(chunk),
                         chunk.size()) <= 0 ||
        written != blockSize) {
      return std::nullopt;
    }
  }
  return cipher;
}

// The plain bytes of a concatenation of k-byte blocks; nullopt when the length is not a multiple
// of k or any block does not decrypt.
[[nodiscard]] std::optional<std::string> DecryptBlocks(EVP_PKEY& key, std::string_view cipher) {
  const size_t blockSize = CipherBlockSize(key);
  EvpPkeyCtxPtr context = DecryptContext(key);
  if (blockSize == 0 || !context || cipher.size() % blockSize != 0) {
    return std::nullopt;
  }
  std::string plain;
  plain.reserve(cipher.size());
  for (size_t offset = 0; offset < cipher.size(); offset += blockSize) {
    const std::string_view block = cipher.substr(offset, blockSize);
    const size_t start = plain.size();
    plain.resize(start + blockSize);
    size_t written = blockSize;
    if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data() + start), &written, Bytes(block),
                         block.size()) <= 0 ||
        written > blockSize - kPkcs1Overhead) {
      return std::nullopt;
    }
    plain.resize(start + written);
  }
  return plain;
}

}  // namespace

std::string RsaEncryptBase64(std::string_view pemPublicKey, std::string_view plainBytes) {
  const ErrorQueueCleaner cleaner;
  if (plainBytes.empty()) {
    return {};
  }
  EvpPkeyPtr key = ReadRsaPublicKey(pemPublicKey);
  if (!key) {
    SDK_LOG_WARN("RsaEncryptBase64: no RSA public key could be read");
    return {};
  }
  const std::optional<std::string> cipher = EncryptBlocks(*key, plainBytes);
  if (!cipher) {
    SDK_LOG_WARN("RsaEncryptBase64: encryption failed");
    return {};
  }
  return Base64Encode(*cipher);
}

std::string RsaDecryptBase64(std::string_view pemPrivateKey, std::string_view base64Text) {
  const ErrorQueueCleaner cleaner;
  if (base64Text.empty()) {
    return {};
  }
  EvpPkeyPtr key = ReadRsaPrivateKey(pemPrivateKey);
  if (!key) {
    SDK_LOG_WARN("RsaDecryptBase64: no RSA private key could be read");
    return {};
  }
  const std::optional<std::string> cipher = Base64Decode(base64Text);
  if (!cipher) {
    SDK_LOG_WARN("RsaDecryptBase64: text is not Base64");
    return {};
  }
  std::optional<std::string> plain = DecryptBlocks(*key, *cipher);
  if (!plain) {
    SDK_LOG_WARN("RsaDecryptBase64: %zu cipher bytes do not decrypt with this key", cipher->size());
    return {};
  }
  return std::move(*plain);
}

std::string EncryptPassword(std::string_view serverKeyBase64, std::string_view password) {
  if (serverKeyBase64.empty() || password.empty()) {
    return {};
  }
  const std::optional<std::string> pem = Base64Decode(serverKeyBase64);
  if (!pem) {
    SDK_LOG_WARN("EncryptPassword: server key is not Base64");
    return {};
  }
  return RsaEncryptBase64(*pem, password);
}

}  // namespace orrin::net
