/*
 * Salts and stretches passwords with PBKDF2-HMAC-SHA256, and checks a candidate against a stored
 * hash by deriving again with the stored salt and count.
 */
#include "PasswordHasher.h"

#include "RandomText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace orrin::accountserver {
namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;

// Empty when OpenSSL refuses (a count below 1, an allocation failure).
std::string Derive(std::string_view password, std::string_view salt, int iterations) {
  std::string digest(kDigestBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), static_cast<int>(digest.size()),
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    return {};
  }
  return digest;
}

}  // namespace

PasswordHash HashPassword(std::string_view password, int iterations) {
  PasswordHash hash;
  // A new random salt on every call, so hashing one password twice gives different digests.
  hash.salt = RandomBytes(kSaltBytes);
  hash.iterations = iterations;
  // On failure the digest is left empty and returned as it is.
  hash.digest = Derive(password, hash.salt, iterations);
  return hash;
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
  if (stored.Empty()) return false;
  const std::string digest = Derive(password, stored.salt, stored.iterations);
  // Lengths are compared first, so an empty digest from a failed derivation never matches;
  // CRYPTO_memcmp then takes the same time wherever the bytes differ.
  return digest.size() == stored.digest.size() &&
         CRYPTO_memcmp(digest.data(), stored.digest.data(), digest.size()) == 0;
}

}  // namespace orrin::accountserver
