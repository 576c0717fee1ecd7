#pragma once
// RSA keys read from and written to PEM text held in memory, with owners for the OpenSSL handles
// involved. Every function here is safe to call from any thread.

#include <openssl/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace orrin::net {

struct EvpPkeyDeleter {
  void operator()(EVP_PKEY* key) const noexcept;
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

struct EvpPkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* context) const noexcept;
};
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxDeleter>;

struct BioDeleter {
  void operator()(BIO* bio) const noexcept;
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// The first RSA public key of `pem` in SubjectPublicKeyInfo form ("PUBLIC KEY"); null when there
// is none or the key is not RSA.
[[nodiscard]] EvpPkeyPtr ReadRsaPublicKey(std::string_view pem);

// The first RSA private key of `pem`, in PKCS#1 ("RSA PRIVATE KEY") or unencrypted PKCS#8
// ("PRIVATE KEY") form; null when there is none or the key is not RSA. A passphrase-protected key
// is refused rather than prompting for a passphrase.
[[nodiscard]] EvpPkeyPtr ReadRsaPrivateKey(std::string_view pem);

// A new RSA key pair of `bits` bits from OpenSSL's random generator; null on failure.
[[nodiscard]] EvpPkeyPtr GenerateRsaKey(unsigned bits);

// The public half of `key` as SubjectPublicKeyInfo PEM text; empty on failure.
[[nodiscard]] std::string PublicKeyPem(const EVP_PKEY& key);

// The private key as unencrypted PKCS#8 PEM text; empty on failure.
[[nodiscard]] std::string PrivateKeyPem(const EVP_PKEY& key);

}  // namespace orrin::net
