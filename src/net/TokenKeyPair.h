#pragma once
// The RSA key pair that protects the cached login token ("Config.ini", "USER_INFO"/"token").
//
// The setting ORRIN_TOKEN_KEY_FILE (environment variable) names a PEM file holding an RSA private
// key; the public half is derived from it. Unset or empty, the library's built-in 1024-bit pair is
// used. A file that cannot be read or holds no RSA private key gives two empty halves: tokens are
// then not cached and no cached value decrypts.

#include <string>

namespace orrin::net {

struct TokenKeys {
  std::string publicPem;   // SubjectPublicKeyInfo PEM, for RsaEncryptBase64
  std::string privatePem;  // PKCS#1 (built-in) or PKCS#8 (from the file) PEM, for RsaDecryptBase64
};

// The pair for the current value of ORRIN_TOKEN_KEY_FILE. The file is read the first time a value
// is seen and again whenever the value changes, and an unusable file is reported with one ERROR
// log line per such read. Thread-safe; must not race with changes of the environment.
[[nodiscard]] TokenKeys LoadTokenKeys();

}  // namespace orrin::net
