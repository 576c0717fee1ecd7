/*
 * Decides which system root locations go into an OpenSSL certificate store. IsCertificateHashName
 * checks a file name against the hashed-lookup pattern, HasCertificateHashLinks scans a directory
 * for such a name, and AddSystemRoots uses that scan to choose between the directory and the
 * bundle file. Every return path of AddSystemRoots clears the OpenSSL error queue first, so a
 * failed load leaves no stale error behind for later calls.
 */
#include "net/SystemRoots.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string_view>

namespace orrin::net {

namespace {

constexpr size_t kHashDigits = 8;

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// "5ad8a5d6.0": the name under which a hashed lookup looks for a certificate.
bool IsCertificateHashName(std::string_view name) {
  // The shortest name that passes is ten characters, such as "5ad8a5d6.0"; "5ad8a5d6." has nine
  // and is rejected by this size check.
  if (name.size() < kHashDigits + 2 || name[kHashDigits] != '.') {
    return false;
  }
  for (size_t i = 0; i < kHashDigits; ++i) {
    if (!IsLowerHexDigit(name[i])) {
      return false;
    }
  }
  for (size_t i = kHashDigits + 1; i < name.size(); ++i) {
    if (!IsDecimalDigit(name[i])) {
      return false;
    }
  }
  return true;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool HasCertificateHashLinks(const std::string& directory) {
  if (directory.empty()) {
    return false;
  }
  const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
  if (!listing) {
    return false;
  }
  // The scan stops at the first match; "." and ".." fail the check because they are too short.
  while (const dirent* entry = ::readdir(listing.get())) {
    if (IsCertificateHashName(entry->d_name)) {
      return true;
    }
  }
  return false;
}

bool AddSystemRoots(x509_store_st* store, const SystemRootLocations& locations) {
  // When neither location is named, OpenSSL's own default locations are used instead.
  if (locations.bundleFile.empty() && locations.hashedDirectory.empty()) {
    const bool loaded = X509_STORE_set_default_paths(store) == 1;
    ERR_clear_error();
    return loaded;
  }
  // Adding a directory reads nothing yet: its certificates are opened when an issuer is looked up.
  const bool directoryAdded =
      !locations.hashedDirectory.empty() && X509_STORE_load_path(store, locations.hashedDirectory.c_str()) == 1;
  // A directory that was added and holds hash links is enough, so the bundle is never parsed in
  // that case.
  if (directoryAdded && HasCertificateHashLinks(locations.hashedDirectory)) {
    ERR_clear_error();
    return true;
  }
  const bool bundleLoaded =
      !locations.bundleFile.empty() && X509_STORE_load_file(store, locations.bundleFile.c_str()) == 1;
  ERR_clear_error();
  // A directory without links still counts as success when the bundle fails, because issuer
  // lookups may still search it.
  return bundleLoaded || directoryAdded;
}

}  // namespace orrin::net
