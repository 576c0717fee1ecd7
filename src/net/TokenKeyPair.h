#pragma once
// The RSA key pair that protects the cached login token ("Config.ini", "USER_INFO"/"token").
//
// The library carries no key. By default each user has a 1024-bit pair of their own, made on first
// use and kept as a PKCS#8 PEM file "token-key.pem" (mode 0600) in the user's data folder for the
// library (platform::UserDataFolder(), made 0700), so a cache copied from another user or machine
// does not decrypt. The setting ORRIN_TOKEN_KEY_FILE (environment variable) names another PEM file
// holding an RSA private key instead; the public half is derived from it. A key file that cannot be
// read or made, or holds no RSA private key, gives two empty halves: tokens are then not cached and
// no cached value decrypts.

#include <string>

namespace orrin::net {

struct TokenKeys {
  std::string publicPem;   // SubjectPublicKeyInfo PEM, for RsaEncryptBase64
  std::string privatePem;  // PKCS#8 PEM, for RsaDecryptBase64
};

// The file name of the user's own pair inside platform::UserDataFolder().
inline constexpr const char* kUserTokenKeyFileName = "token-key.pem";

// The pair for the current value of ORRIN_TOKEN_KEY_FILE, or the user's own pair when it is unset
// or empty. A file is read (the user's own one made first when missing) the first time its path is
// seen and again whenever the path changes (the setting or the data folder), and an unusable file
// is reported with one ERROR log line per such read. Thread-safe; must not race with changes of the
// environment.
[[nodiscard]] TokenKeys LoadTokenKeys();

// The pair kept in `path`; when the file does not exist yet a new pair is made and stored there
// first (mode 0600; the folder must exist). Threads and processes doing this at once all end with
// the one pair stored first: each writes its own temporary file and links it to `path` only when
// nothing is there yet, then everyone reads back what is there. What is there is read only when it
// is a regular file of this user, never through a link (a wider mode is narrowed to 0600 first).
// Empty halves, with one ERROR log line, when that fails.
[[nodiscard]] TokenKeys EnsureUserKeyFile(const std::string& path);

}  // namespace orrin::net
