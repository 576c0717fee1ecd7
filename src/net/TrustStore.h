#pragma once
// The certificate authorities a TLS connection is verified against, built once and shared.
//
// A store holds the system's trusted roots (libcurl's built-in CA directory, or its CA bundle where
// no hashed directory exists: SystemRoots.h) plus, when one is named, the certificates of the extra
// CA file. Stores are kept for the life of the process and handed to every new connection: a
// connection then costs a handshake, and a root is read from disk at most once per store. A store is rebuilt when the
// extra file changes (another path, or the same path with another size, modification time or inode); connections that
// are already open keep the store they were verified with.
//
// Threading: any thread may call. The kept stores are guarded by one mutex; an X509_STORE is
// reference-counted and may be shared by connections on any threads.

#include <cstdint>
#include <string>

#include "net/SystemRoots.h"

struct x509_store_st;

namespace orrin::net {

class TrustStore {
 public:
  // The store for `extraCaFile` (the system roots alone when it is empty), with one reference for
  // the caller to hand on or release (X509_STORE_free). Null when the extra file cannot be read or
  // holds no certificate. `curlHandle` (a CURL*, may be null) tells where libcurl keeps the
  // system's roots; it is asked once per process.
  [[nodiscard]] static x509_store_st* Acquire(void* curlHandle, const std::string& extraCaFile);

  // A new store, kept by no one, of the roots at `roots` plus the certificates of `extraCaFile`
  // (none when empty); the caller owns its one reference. Null when the extra file cannot be read or
  // holds no certificate.
  [[nodiscard]] static x509_store_st* NewStore(const SystemRootLocations& roots, const std::string& extraCaFile);

  // How many stores this process has built so far.
  [[nodiscard]] static uint64_t Builds();
};

}  // namespace orrin::net
