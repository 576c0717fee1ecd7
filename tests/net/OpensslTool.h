#pragma once
// The openssl command-line tool as an independent party for the RSA tests: it makes keys and
// encrypts or decrypts the block-wise cipher texts without any of the SDK's code.

#include <cstddef>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace orrin::net::test {

enum class KeyForm { Pkcs1, Pkcs8 };

// Runs "openssl <arguments>" without a terminal; true when it exits with 0.
[[nodiscard]] bool RunOpenssl(const std::string& arguments);

// A new RSA private key of `bits` bits written to `path` as "RSA PRIVATE KEY" (PKCS#1) or
// "PRIVATE KEY" (PKCS#8) PEM.
[[nodiscard]] bool GenerateRsaKey(const std::string& path, int bits, KeyForm form);

// The SubjectPublicKeyInfo PEM of the private key at `keyPath`, as the tool writes it.
[[nodiscard]] std::optional<std::string> OpensslPublicPem(const orrin::test::TempDir& dir, const std::string& keyPath);

// Base64-decodes `base64`, decrypts it in `blockSize`-byte blocks with the private key at
// `keyPath` (PKCS#1 v1.5 padding) and concatenates the results.
[[nodiscard]] std::optional<std::string> OpensslDecryptBlocks(const orrin::test::TempDir& dir,
                                                              const std::string& keyPath, const std::string& base64,
                                                              size_t blockSize);

// Encrypts `plain` in chunks of `blockSize` - 11 bytes with the public key at `publicKeyPath`
// and returns the Base64 text of the concatenated blocks.
[[nodiscard]] std::optional<std::string> OpensslEncryptBlocks(const orrin::test::TempDir& dir,
                                                              const std::string& publicKeyPath,
                                                              const std::string& plain, size_t blockSize);

}  // namespace orrin::net::test
