#include "net/TokenKeyPair.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/CSdkLogger.h"
#include "net/PemKey.h"
#include "platform/UserDataFolder.h"
#include "platform/FileWrite.h"
#include "platform/Mutex.h"

namespace orrin::net {
namespace {

constexpr char kKeyFileVariable[] = "ORRIN_TOKEN_KEY_FILE";

// The key size of the user's own pair: the block size of the cache (128 bytes) follows from it.
constexpr unsigned kUserKeyBits = 1024;
constexpr mode_t kKeyFileMode = 0600;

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

// The user's own key file, opened without following a link and read only when it is a regular file
// of this user; a copy made with a wider mode is narrowed to the owner first. nullopt (errno says
// why) otherwise.
[[nodiscard]] std::optional<std::string> ReadOwnKeyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  const auto fail = [fd](int reason) -> std::optional<std::string> {
    ::close(fd);
    errno = reason;
    return std::nullopt;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return fail(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(EINVAL);
  }
  if (info.st_uid != ::geteuid()) {
    return fail(EPERM);
  }
  if ((info.st_mode & 0077) != 0 && ::fchmod(fd, kKeyFileMode) != 0) {
    return fail(errno);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return fail(errno);
    }
    if (count == 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return text;
}

// Both halves from the private key in `text`, read from `path`; two empty halves when that fails.
[[nodiscard]] TokenKeys KeysFromText(const std::string& text, const std::string& path) {
  EvpPkeyPtr key = ReadRsaPrivateKey(text);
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

// Both halves from the private key in the file at `path`; two empty halves when that fails.
[[nodiscard]] TokenKeys KeysFromFile(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    SDK_LOG_ERROR("Token key file %s cannot be read; the token cache is disabled", path.c_str());
    return {};
  }
  return KeysFromText(*text, path);
}

// Gives `temporary` the name `path` unless something already has it. A hard link does that
// atomically on every local file system; where links are not supported, a rename that refuses to
// replace does the same. True also when another writer won: what matters is that a whole key is
// there.
bool PublishWithoutReplacing(const std::string& temporary, const std::string& path) {
  if (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST) {
    return true;
  }
  return ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

// Makes a new pair and stores it in `path` unless a key is already there; false when nothing
// could be stored. The private key never touches the disk under a wider mode than 0600: mkstemp
// creates the temporary file with that mode.
bool CreateKeyFile(const std::string& path) {
  EvpPkeyPtr key = GenerateRsaKey(kUserKeyBits);
  const std::string pem = key ? PrivateKeyPem(*key) : std::string();
  ERR_clear_error();
  if (pem.empty()) {
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    return false;
  }
  const bool written = ::fchmod(fd, kKeyFileMode) == 0 && platform::WriteAll(fd, pem) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  const bool published = written && closed && PublishWithoutReplacing(temporary, path);
  ::unlink(temporary.c_str());
  return published;
}

// The last pair loaded and the key file it came from.
struct CachedKeys {
  platform::Mutex mutex;
  bool loaded ORRIN_GUARDED_BY(mutex) = false;
  std::string path ORRIN_GUARDED_BY(mutex);
  TokenKeys keys ORRIN_GUARDED_BY(mutex);
};

CachedKeys& Cache() {
  static CachedKeys cache;
  return cache;
}

// The user's own pair, made on first use.
[[nodiscard]] TokenKeys UserKeys() {
  const std::string folder = platform::UserDataFolder();
  if (folder.empty()) {
    SDK_LOG_ERROR(
        "No data folder is known for this user (neither XDG_DATA_HOME nor HOME); the token cache is disabled");
    return {};
  }
  if (!platform::EnsurePrivateFolder(folder)) {
    // A link or another user's folder at the name (a data folder on a shared place) is left alone.
    SDK_LOG_ERROR("Data folder %s cannot be made private to this user (%s); the token cache is disabled",
                  folder.c_str(), std::strerror(errno));
    return {};
  }
  return EnsureUserKeyFile(folder + "/" + kUserTokenKeyFileName);
}

}  // namespace

TokenKeys EnsureUserKeyFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
    if (!CreateKeyFile(path)) {
      SDK_LOG_ERROR("Token key file %s cannot be made; the token cache is disabled", path.c_str());
      return {};
    }
    SDK_LOG_INFO("Token key file %s is in place: tokens cached from now on use this user's own key", path.c_str());
  }
  const std::optional<std::string> text = ReadOwnKeyFile(path);
  if (!text) {
    SDK_LOG_ERROR(
        "Token key file %s cannot be read (%s): it must be a file of this user, not a link; the token "
        "cache is disabled",
        path.c_str(), std::strerror(errno));
    return {};
  }
  return KeysFromText(*text, path);
}

TokenKeys LoadTokenKeys() {
  const char* value = std::getenv(kKeyFileVariable);
  const std::string setting = value != nullptr ? value : "";
  // The user's own pair is known by its folder, so a change of XDG_DATA_HOME or HOME is seen.
  const std::string path = setting.empty() ? platform::UserDataFolder() + "/" + kUserTokenKeyFileName : setting;
  CachedKeys& cache = Cache();
  const platform::MutexLock lock(cache.mutex);
  if (!cache.loaded || cache.path != path) {
    cache.keys = setting.empty() ? UserKeys() : KeysFromFile(setting);
    cache.path = path;
    cache.loaded = true;
  }
  return cache.keys;
}

}  // namespace orrin::net
