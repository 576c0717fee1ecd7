#pragma once

// Salted, slow password hashes: PBKDF2-HMAC-SHA256 over the clear password with a random 16-byte
// salt per hash. The clear text exists only in the caller's memory for the duration of the call;
// only the hash, its salt and its round count are stored. Thread-safe and CPU-heavy: call it
// outside the store's lock.

#include <string>
#include <string_view>

namespace orrin::accountserver {

struct PasswordHash {
  std::string salt;    // raw bytes
  std::string digest;  // raw bytes, 32 of them
  int iterations = 0;

  // True for an account that has no password (visitor, phone, QQ and WeChat accounts).
  [[nodiscard]] bool Empty() const { return digest.empty(); }
};

[[nodiscard]] PasswordHash HashPassword(std::string_view password, int iterations);
// True when password hashes to stored, compared in constant time; false for an empty hash.
[[nodiscard]] bool VerifyPassword(std::string_view password, const PasswordHash& stored);

}  // namespace orrin::accountserver
