#pragma once

// The server's own certificate authority and the TLS certificate it issues for the loopback
// address. The first start writes both into the data folder; later starts reuse them, issuing only
// a new server certificate when the old one is unusable (missing, expired, or from another CA).

#include <filesystem>
#include <optional>
#include <string>

namespace orrin::accountserver {

struct CertificatePaths {
  std::filesystem::path caFile;           // PEM certificate of the CA, what clients trust
  std::filesystem::path certificateFile;  // PEM certificate of the server, signed by the CA
  std::filesystem::path keyFile;          // PEM private key of the server (mode 0600)
};

class ServerCertificates {
 public:
  // Where the files of dataDir are, whether or not they exist yet.
  [[nodiscard]] static CertificatePaths PathsIn(const std::filesystem::path& dataDir);
  // Loads or creates the CA and the server certificate in dataDir (which must exist).
  // On failure returns nothing and says why in error.
  [[nodiscard]] static std::optional<CertificatePaths> Ensure(const std::filesystem::path& dataDir, std::string& error);
};

}  // namespace orrin::accountserver
