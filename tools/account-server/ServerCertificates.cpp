/*
 * Keeps a local certificate authority and a loopback TLS server certificate in a data folder,
 * reusing the files while they still check out and making new ones otherwise. Ensure first tries
 * LoadCa; if that fails, CreateCa makes a new CA and overwrites its files. A new CA always forces
 * a new server certificate; otherwise ServerCertificateUsable decides whether one is issued.
 * IssueCertificate builds both kinds, which differ only in name, lifetime, issuer and extension
 * list.
 */
#include "ServerCertificates.h"

#include "OpenSslOwners.h"
#include "PemFiles.h"

#include <initializer_list>
#include <utility>

namespace orrin::accountserver {
namespace {

constexpr unsigned kKeyBits = 2048;
// Lifetimes are in days and are multiplied by kSecondsPerDay, so 3650 days become 315,360,000
// seconds, which still fits a 32-bit long.
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;
constexpr long kSecondsPerDay = 24L * 60 * 60;
constexpr const char* kCaName = "Orrin Account Server Local CA";
// The server's common name; clients can also match it through the subject alternative names in
// kServerExtensions.
constexpr const char* kServerName = "127.0.0.1";

using Extension = std::pair<int, const char*>;

const std::initializer_list<Extension> kCaExtensions = {
    {NID_basic_constraints, "critical,CA:TRUE"},
    {NID_key_usage, "critical,keyCertSign,cRLSign"},
    {NID_subject_key_identifier, "hash"},
    {NID_authority_key_identifier, "keyid:always"},
};

// Leaf certificate: not a CA, used only for TLS server authentication, and valid for both the
// loopback IP and localhost.
const std::initializer_list<Extension> kServerExtensions = {
    {NID_basic_constraints, "critical,CA:FALSE"},
    {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
    {NID_ext_key_usage, "serverAuth"},
    {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
    {NID_subject_key_identifier, "hash"},
    {NID_authority_key_identifier, "keyid:always"},
};

struct KeyedCertificate {
  EvpPkeyPtr key;
  X509Ptr certificate;
};

// The serial has at most 63 random bits, so it stays below 2^63. It returns false if the bignum
// cannot be made, filled or written into the certificate's serial field.
bool SetRandomSerial(X509* certificate) {
  BignumPtr serial(BN_new());
  return serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

bool AddExtensions(X509* certificate, X509* issuer, std::initializer_list<Extension> extensions) {
  X509V3_CTX context;
  // The context names the issuer and subject certificates that the "hash" and "keyid:always"
  // values are read from.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so freeing our extension at the end of each pass is fine. The
    // first extension that cannot be parsed or attached ends the loop with false.
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) return false;
  }
  return true;
}

// Issues a certificate for subjectKey; a null issuer makes it self-signed with subjectKey.
X509Ptr IssueCertificate(EVP_PKEY* subjectKey, const char* commonName, long days, const KeyedCertificate* issuer,
                         std::initializer_list<Extension> extensions) {
  X509Ptr certificate(X509_new());
  // Version value 2 is X.509 v3, which extensions need. notBefore lies one day in the past, so a
  // peer whose clock lags by up to a day already accepts the certificate.
  if (!certificate || X509_set_version(certificate.get(), 2) != 1 || !SetRandomSerial(certificate.get()) ||
      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kSecondsPerDay) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * kSecondsPerDay) == nullptr ||
      X509_set_pubkey(certificate.get(), subjectKey) != 1) {
    return nullptr;
  }
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  // Length -1 takes commonName up to its terminating null.
  if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                 -1, 0) != 1) {
    return nullptr;
  }
  // With no issuer the certificate is its own issuer and is signed with the subject key, which
  // makes the CA self-signed.
  X509* issuerCertificate = issuer != nullptr ? issuer->certificate.get() : certificate.get();
  EVP_PKEY* signingKey = issuer != nullptr ? issuer->key.get() : subjectKey;
  // The issuer name and the extensions must be set before X509_sign, because the signature covers
  // them. X509_sign returns the signature size, so 0 or less means failure.
  if (X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuerCertificate)) != 1 ||
      !AddExtensions(certificate.get(), issuerCertificate, extensions) ||
      X509_sign(certificate.get(), signingKey, EVP_sha256()) <= 0) {
    return nullptr;
  }
  return certificate;
}

// True when the certificate is still valid for at least a day.
bool StillValid(X509* certificate) {
  time_t tomorrow = time(nullptr) + kSecondsPerDay;
  // Example: a certificate that expires 12 hours from now is earlier than tomorrow, so it counts
  // as expired and is replaced. An unreadable time makes X509_cmp_time return 0, which also counts
  // as not valid.
  return X509_cmp_time(X509_get0_notAfter(certificate), &tomorrow) > 0;
}

std::optional<KeyedCertificate> LoadCa(const CertificatePaths& paths, const std::filesystem::path& keyFile) {
  KeyedCertificate ca{ReadPrivateKeyFile(keyFile), ReadCertificateFile(paths.caFile)};
  // The key must match the certificate, the certificate must be marked as a CA, and it must last
  // at least another day; any other outcome makes Ensure create a new CA.
  if (!ca.key || !ca.certificate || X509_check_private_key(ca.certificate.get(), ca.key.get()) != 1 ||
      X509_check_ca(ca.certificate.get()) == 0 || !StillValid(ca.certificate.get())) {
    return std::nullopt;
  }
  return ca;
}

bool ServerCertificateUsable(const CertificatePaths& paths, const KeyedCertificate& ca) {
  EvpPkeyPtr key = ReadPrivateKeyFile(paths.keyFile);
  X509Ptr certificate = ReadCertificateFile(paths.certificateFile);
  // X509_verify with the CA key checks that this CA signed the certificate.
  return key && certificate && X509_check_private_key(certificate.get(), key.get()) == 1 &&
         X509_verify(certificate.get(), ca.key.get()) == 1 && StillValid(certificate.get());
}

std::optional<KeyedCertificate> CreateCa(const std::filesystem::path& keyFile,
                                         const std::filesystem::path& certificateFile) {
  KeyedCertificate ca{GenerateRsaKey(kKeyBits), nullptr};
  if (!ca.key) return std::nullopt;
  ca.certificate = IssueCertificate(ca.key.get(), kCaName, kCaDays, nullptr, kCaExtensions);
  // The key is written only after the certificate is issued, so a failed issue leaves the existing
  // files as they were.
  if (!ca.certificate || !WritePrivateKeyFile(keyFile, ca.key.get()) ||
      !WriteCertificateFile(certificateFile, ca.certificate.get())) {
    return std::nullopt;
  }
  return ca;
}

bool CreateServerCertificate(const CertificatePaths& paths, const KeyedCertificate& ca) {
  EvpPkeyPtr key = GenerateRsaKey(kKeyBits);
  if (!key) return false;
  X509Ptr certificate = IssueCertificate(key.get(), kServerName, kServerDays, &ca, kServerExtensions);
  return certificate && WritePrivateKeyFile(paths.keyFile, key.get()) &&
         WriteCertificateFile(paths.certificateFile, certificate.get());
}

}  // namespace

CertificatePaths ServerCertificates::PathsIn(const std::filesystem::path& dataDir) {
  // The aggregate order is CA certificate, server certificate, server key. The CA key is kept in
  // dataDir too but is not among the returned paths.
  return {dataDir / "ca-cert.pem", dataDir / "server-cert.pem", dataDir / "server-key.pem"};
}

std::optional<CertificatePaths> ServerCertificates::Ensure(const std::filesystem::path& dataDir, std::string& error) {
  const CertificatePaths paths = PathsIn(dataDir);
  const std::filesystem::path caKeyFile = dataDir / "ca-key.pem";

  // The CA comes first because checking and issuing the server certificate both need its key.
  std::optional<KeyedCertificate> ca = LoadCa(paths, caKeyFile);
  const bool newCa = !ca.has_value();
  if (newCa) ca = CreateCa(caKeyFile, paths.caFile);
  if (!ca) {
    error = "cannot create the certificate authority in " + dataDir.string();
    return std::nullopt;
  }
  // A new CA skips the check, because a certificate from the old CA cannot verify against the new
  // key.
  if ((newCa || !ServerCertificateUsable(paths, *ca)) && !CreateServerCertificate(paths, *ca)) {
    error = "cannot create the server certificate in " + dataDir.string();
    return std::nullopt;
  }
  return paths;
}

}  // namespace orrin::accountserver
