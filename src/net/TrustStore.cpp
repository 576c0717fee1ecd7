/*
 * Hands out shared X509 stores for TLS verification, one per identity of the extra CA file.
 * Acquire takes a stat-based identity of the file, returns a kept store with an extra reference
 * when one matches, and otherwise builds a store from the system roots plus the file. The system
 * root locations come from the first libcurl handle seen. At most kKeptStores stores stay cached,
 * oldest dropped first. Each store handed out carries one reference for the caller and one kept by
 * the cache.
 */
#include "net/TrustStore.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <optional>

#include "base/CSdkLogger.h"
#include "platform/Mutex.h"
#include "net/SystemRoots.h"

namespace orrin::net {

namespace {

// Stores kept at once: the current extra file and a few earlier ones that connections may still
// be opened with while the setting changes.
constexpr size_t kKeptStores = 4;

// What identifies the content of the extra file without reading it.
struct FileIdentity {
  // The path is part of the identity, so the same file reached through two different paths gets
  // two separate stores.
  std::string path;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  if (path.empty()) {
    // An empty path gives the default identity, so every request without an extra file shares one
    // store of system roots alone.
    return FileIdentity{};
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // A file that cannot be stat'ed yields no store at all, rather than a store of system roots
    // alone.
    return std::nullopt;
  }
  return FileIdentity{path, static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
                      static_cast<int64_t>(status.st_mtim.tv_nsec), static_cast<uint64_t>(status.st_ino)};
}

struct KeptStore {
  FileIdentity identity;
  X509_STORE* store = nullptr;  // one reference held by the cache
};

class StoreCache {
 public:
  X509_STORE* Acquire(CURL* handle, const std::string& extraCaFile) ORRIN_EXCLUDES(mutex_) {
    const std::optional<FileIdentity> identity = IdentityOf(extraCaFile);
    if (!identity) {
      return nullptr;
    }
    platform::MutexLock lock(mutex_);
    for (const KeptStore& kept : stores_) {
      if (kept.identity == *identity) {
        // On a hit the cache keeps its own reference, and the one added here is the caller's.
        return X509_STORE_up_ref(kept.store) == 1 ? kept.store : nullptr;
      }
    }
    // The roots are looked up only once; if the first handle is null, the locations stay empty and
    // OpenSSL's defaults are used from then on.
    if (!roots_) {
      roots_ = FindSystemRoots(handle);
    }
    X509_STORE* store = TrustStore::NewStore(*roots_, extraCaFile);
    // Building happens under the lock, so two threads asking for the same new file build it only
    // once. The second reference is the caller's; the cache keeps the first.
    if (store == nullptr || X509_STORE_up_ref(store) != 1) {
      X509_STORE_free(store);
      return nullptr;
    }
    builds_.fetch_add(1);
    // Evicting drops only the cache's reference. Connections holding their own reference keep the
    // store alive. With four stores kept, a fifth distinct identity evicts the oldest one.
    if (stores_.size() == kKeptStores) {
      X509_STORE_free(stores_.front().store);
      stores_.pop_front();
    }
    stores_.push_back({*identity, store});
    return store;
  }

  uint64_t Builds() const { return builds_.load(); }

 private:
  static SystemRootLocations FindSystemRoots(CURL* handle) {
    SystemRootLocations roots;
    if (handle == nullptr) {
      return roots;
    }
    const char* file = nullptr;
    const char* directory = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr) {
      roots.bundleFile = file;
    }
    if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &directory) == CURLE_OK && directory != nullptr) {
      roots.hashedDirectory = directory;
    }
    return roots;
  }

  platform::Mutex mutex_;
  std::deque<KeptStore> stores_ ORRIN_GUARDED_BY(mutex_);
  std::optional<SystemRootLocations> roots_ ORRIN_GUARDED_BY(mutex_);
  std::atomic<uint64_t> builds_{0};
};

StoreCache& Cache() {
  // Never destroyed: connections may be opened by threads while the process exits.
  static StoreCache* cache = new StoreCache();
  return *cache;
}

}  // namespace

x509_store_st* TrustStore::NewStore(const SystemRootLocations& roots, const std::string& extraCaFile) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) {
    return nullptr;
  }
  // Missing system roots only produce a warning; the store is still returned, with the extra file
  // alone.
  if (!AddSystemRoots(store, roots)) {
    SDK_LOG_WARN("TLS: the system's trusted roots could not be loaded");
  }
  // An unreadable extra file discards the whole store, so a connection never goes out without the
  // CA it was told to trust.
  if (!extraCaFile.empty() && X509_STORE_load_file(store, extraCaFile.c_str()) != 1) {
    ERR_clear_error();
    X509_STORE_free(store);
    return nullptr;
  }
  return store;
}

x509_store_st* TrustStore::Acquire(void* curlHandle, const std::string& extraCaFile) {
  return Cache().Acquire(static_cast<CURL*>(curlHandle), extraCaFile);
}

uint64_t TrustStore::Builds() { return Cache().Builds(); }

}  // namespace orrin::net
