#include "net/TokenKeyPair.h"

#include <openssl/err.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "base/CSdkLogger.h"
#include "net/PemKey.h"

namespace orrin::net {
namespace {

constexpr char kKeyFileVariable[] = "ORRIN_TOKEN_KEY_FILE";

// The default of the setting: a 1024-bit pair made for this library, so a token cached by one
// start decrypts at the next. Any matching pair works; another key size changes the block sizes.
constexpr char kBuiltInPublicPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDS9hFddWpfkQ3x98ZJYHDBeJ6l\n"
    "c48jmYOPTKbTC0oL9w57y9APeL5+HZEuUW0+YYpDR03jCaF5jD2zkTIEBm7E3UHM\n"
    "xx/dyU0HkmIe5XZrMZXZeaP1mLDXU7hH9QGGILp0N72a9DwjmQj3quBiTbr9YbVh\n"
    "654I4W/Iy81hzDV5LwIDAQAB\n"
    "-----END PUBLIC KEY-----\n";

constexpr char kBuiltInPrivatePem[] =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MIICWwIBAAKBgQDS9hFddWpfkQ3x98ZJYHDBeJ6lc48jmYOPTKbTC0oL9w57y9AP\n"
    "eL5+HZEuUW0+YYpDR03jCaF5jD2zkTIEBm7E3UHMxx/dyU0HkmIe5XZrMZXZeaP1\n"
    "mLDXU7hH9QGGILp0N72a9DwjmQj3quBiTbr9YbVh654I4W/Iy81hzDV5LwIDAQAB\n"
    "AoGAGBz+QSOBpCjNYkIDDTIT0Vl7MMgzrUsHyaJmUyswLIvxwN68CnivtXSlupie\n"
    "FwpJJoWI9pGMPnt0Ngk7oVAm6u6GMz1/KQc6UwYNHEZH8Pznno5KQAMRz06VVicX\n"
    "ros/eWF2XGd+Vv4FS+ITiqXNVEWg1YyfXrCO2I9toclIz7ECQQDurgzObZoUjArQ\n"
    "kHdcGLXqkme/CZbJtTBLZ4q9HtdWDo4bmktjPGO4Vk3yAWsubBDJiM4GACmRXZac\n"
    "EHb+72OHAkEA4kUWrqB50zDvExS6QDD/tuEm0mUdzEoR2Rk/v+evRcRP4bVpIj+s\n"
    "UVOgnnlOW4724eJyj7SE7JI+RlrUWid3GQJABbE69vVgNls8qsq3PggM1qJVPRYi\n"
    "dX8PvsyiX25L3m6MbxYX9C7thejxBPOJtdq378aGe1gnpaLgw6oU3HGjIwJAeuPf\n"
    "H9TUlZk8H3bgeUCjgaXjOd3lQzDvZKPL9eRVU2T9pa6rfQhsBHeRAsELh7qr557f\n"
    "baEzmHENFZT7REOu8QJAJKd3s1+wmbeCdP024apYIvLq1bIV+jqOXSVEpxLesk4g\n"
    "m3hNqe2o9UVyGQpsNcSJbIIdnYRQwY9BwPVUxQDxZg==\n"
    "-----END RSA PRIVATE KEY-----\n";

// The file's bytes; nullopt when it is not a regular file or cannot be read. libstdc++ reports
// some read errors (a folder, say) by throwing from the stream buffer, so those are caught here.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  try {
    std::ifstream file(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.is_open() || file.bad()) {
      return std::nullopt;
    }
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Both halves from the private key in the file at `path`; two empty halves when that fails.
[[nodiscard]] TokenKeys KeysFromFile(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    SDK_LOG_ERROR("Token key file %s cannot be read; the token cache is disabled", path.c_str());
    return {};
  }
  EvpPkeyPtr key = ReadRsaPrivateKey(*text);
  ERR_clear_error();
  if (!key) {
    SDK_LOG_ERROR("Token key file %s holds no RSA private key; the token cache is disabled", path.c_str());
    return {};
  }
  TokenKeys keys{PublicKeyPem(*key), PrivateKeyPem(*key)};
  ERR_clear_error();
  if (keys.publicPem.empty() || keys.privatePem.empty()) {
    SDK_LOG_ERROR("Token key file %s: key cannot be converted; the token cache is disabled", path.c_str());
    return {};
  }
  return keys;
}

// The last pair loaded and the setting value it came from.
struct CachedKeys {
  std::mutex mutex;
  bool loaded = false;     // guarded by mutex
  std::string setting;     // guarded by mutex
  TokenKeys keys;          // guarded by mutex
};

CachedKeys& Cache() {
  static CachedKeys cache;
  return cache;
}

}  // namespace

TokenKeys LoadTokenKeys() {
  const char* value = std::getenv(kKeyFileVariable);
  const std::string setting = value != nullptr ? value : "";
  if (setting.empty()) {
    return TokenKeys{kBuiltInPublicPem, kBuiltInPrivatePem};
  }
  CachedKeys& cache = Cache();
  const std::lock_guard lock(cache.mutex);
  if (!cache.loaded || cache.setting != setting) {
    cache.keys = KeysFromFile(setting);
    cache.setting = setting;
    cache.loaded = true;
  }
  return cache.keys;
}

}  // namespace orrin::net
