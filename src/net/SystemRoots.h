#pragma once
// Where the system's trusted root certificates live, and how they are added to a certificate store.
//
// A system usually offers its roots twice: as one bundle file (about 150 PEM certificates) and as a
// hashed directory, where each certificate is reached through a link named after the hash of its
// subject ("5ad8a5d6.0"). Parsing the bundle costs tens of milliseconds on every start; the
// directory costs nothing up front, because OpenSSL opens only the files whose name matches an
// issuer it is looking for, once per issuer, and keeps what it read in the store. So the directory
// is used whenever it holds hash links, and the bundle only when there is no such directory (none
// named, unreadable, or a plain folder of certificates without links). Both name the same roots
// on a system that keeps them with its usual tools, so the choice does not change what is trusted.
//
// Pure functions on their arguments and the file system; any thread.

#include <string>

struct x509_store_st;

namespace orrin::net {

struct SystemRootLocations {
  std::string bundleFile;       // one file of PEM certificates; empty when none is named
  std::string hashedDirectory;  // a folder of certificates reached through hash links; may be empty
};

// True when `directory` holds at least one link or file named as a hashed certificate lookup
// expects: eight lower-case hexadecimal digits, a dot and a decimal sequence number.
[[nodiscard]] bool HasCertificateHashLinks(const std::string& directory);

// Adds the roots at `locations` to `store`: the hashed directory when it has hash links, else the
// bundle file (and a directory without links as well, as it may still be searched). Nothing named
// at all means OpenSSL's own default locations. False when no location could be added.
[[nodiscard]] bool AddSystemRoots(x509_store_st* store, const SystemRootLocations& locations);

}  // namespace orrin::net
