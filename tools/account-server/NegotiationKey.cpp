/*
 * Loads the negotiation key from the data folder, or makes and saves a new one when none usable is
 * there.
 */
#include "NegotiationKey.h"

#include "PemFiles.h"

namespace orrin::accountserver {
namespace {

constexpr unsigned kKeyBits = 2048;
constexpr const char* kFileName = "negotiation-key.pem";

}  // namespace

EvpPkeyPtr NegotiationKey::Ensure(const std::filesystem::path& dataDir, std::string& error) {
  const std::filesystem::path file = dataDir / kFileName;
  EvpPkeyPtr key = ReadPrivateKeyFile(file);
  // A missing, unreadable or non-RSA file is treated alike: a new key is generated and written
  // over it.
  if (key && EVP_PKEY_is_a(key.get(), "RSA") == 1) return key;
  key = GenerateRsaKey(kKeyBits);
  // A key that cannot be written is not returned, so the server never hands out a key it would
  // lose on restart.
  if (!key || !WritePrivateKeyFile(file, key.get())) {
    error = "cannot create the negotiation key " + file.string();
    return nullptr;
  }
  return key;
}

}  // namespace orrin::accountserver
