#pragma once

// Reading and writing the PEM files the server keeps in its data folder, and the key helpers that
// go with them. Private keys are written with mode 0600, certificates with 0644; every file is
// written to a temporary name first and renamed, so a crash never leaves half a key behind.

#include "OpenSslOwners.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orrin::accountserver {

[[nodiscard]] EvpPkeyPtr GenerateRsaKey(unsigned bits);

[[nodiscard]] EvpPkeyPtr ReadPrivateKeyFile(const std::filesystem::path& path);
[[nodiscard]] X509Ptr ReadCertificateFile(const std::filesystem::path& path);

[[nodiscard]] bool WritePrivateKeyFile(const std::filesystem::path& path, EVP_PKEY* key);
[[nodiscard]] bool WriteCertificateFile(const std::filesystem::path& path, X509* certificate);

// The public half of a key pair as PEM SubjectPublicKeyInfo ("BEGIN PUBLIC KEY"); empty on failure.
[[nodiscard]] std::string PublicKeyPem(EVP_PKEY* key);

// Standard Base64 on one line, without line breaks.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

}  // namespace orrin::accountserver
