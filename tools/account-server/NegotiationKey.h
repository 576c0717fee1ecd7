#pragma once

// The RSA key pair whose public half /account/negotiate hands out and whose private half decrypts
// the passwords clients send. Created in the data folder on the first start (mode 0600), reused
// afterwards, so a client's cached key stays valid across restarts.

#include "OpenSslOwners.h"

#include <filesystem>
#include <string>

namespace orrin::accountserver {

class NegotiationKey {
 public:
  // The key pair of dataDir; null with a reason in error when it can be neither read nor made.
  [[nodiscard]] static EvpPkeyPtr Ensure(const std::filesystem::path& dataDir, std::string& error);
};

}  // namespace orrin::accountserver
