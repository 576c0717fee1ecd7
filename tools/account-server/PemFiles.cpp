/*
 * Reads and writes PEM keys and certificates through OpenSSL BIOs, generates RSA keys and
 * Base64-encodes bytes. Each writer first serialises into a memory BIO, then hands the text to
 * WriteFileAtomically. That function writes a temporary file beside the target, syncs it and
 * renames it over the target. Each reader opens the file as a BIO, parses one PEM object and
 * returns null if opening or parsing fails.
 */
#include "PemFiles.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace orrin::accountserver {
namespace {

// Owner of a POSIX file descriptor.
class UniqueFd {
 public:
  // Takes ownership of fd; a negative value means nothing is owned. The destructor closes it and
  // ignores the result.
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { static_cast<void>(Close()); }
  [[nodiscard]] int Get() const { return m_fd; }
  // Closes at most once: m_fd is reset before close, so a second call or the destructor returns
  // true without closing again. Callers that need the close result call this explicitly.
  [[nodiscard]] bool Close() {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

std::string BioContents(BIO* bio) {
  char* data = nullptr;
  // BIO_get_mem_data points data at the BIO's own buffer, so the bytes are copied into the string
  // before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  if (size <= 0 || data == nullptr) return {};
  return std::string(data, static_cast<size_t>(size));
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    // A write interrupted by a signal is retried. A zero-byte write counts as failure so the loop
    // cannot spin forever.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes the whole content under a unique temporary name with the given mode, then renames it
// into place, so concurrent writers never interleave and readers see the old or the new file.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  // mkostemp replaces the six X's in place, so temporary holds the real name afterwards. Placing
  // it beside the target keeps the rename within one file system.
  std::string temporary = path.string() + ".XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) return false;
  // mkostemp creates the file with mode 0600; set the requested bits exactly.
  const bool written = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), content) && ::fsync(fd.Get()) == 0;
  // The descriptor is closed before the rename, and a failed close counts as failure. On any
  // failure the temporary is removed and the target is left as it was.
  if (!fd.Close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

BioPtr OpenForReading(const std::filesystem::path& path) { return BioPtr(BIO_new_file(path.c_str(), "rb")); }

}  // namespace

EvpPkeyPtr GenerateRsaKey(unsigned bits) {
  // Null library context and property query select OpenSSL's defaults for the RSA algorithm.
  EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) <= 0) {
    return nullptr;
  }
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(context.get(), &key) <= 0) return nullptr;
  return EvpPkeyPtr(key);
}

EvpPkeyPtr ReadPrivateKeyFile(const std::filesystem::path& path) {
  BioPtr bio = OpenForReading(path);
  if (!bio) return nullptr;
  return EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

X509Ptr ReadCertificateFile(const std::filesystem::path& path) {
  BioPtr bio = OpenForReading(path);
  if (!bio) return nullptr;
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

bool WritePrivateKeyFile(const std::filesystem::path& path, EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key is written unencrypted, which is why the file gets mode 0600.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return false;
  }
  return WriteFileAtomically(path, BioContents(bio.get()), 0600);
}

bool WriteCertificateFile(const std::filesystem::path& path, X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return false;
  // A certificate holds only public data, so it is written readable by all (0644).
  return WriteFileAtomically(path, BioContents(bio.get()), 0644);
}

std::string PublicKeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return {};
  return BioContents(bio.get());
}

std::string Base64Encode(std::string_view bytes) {
  // Empty input returns an empty string without calling OpenSSL.
  if (bytes.empty()) return {};
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // writes. For example, 5 bytes give 4 * 2 + 1 = 9.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length excludes the NUL, so resizing drops it; a negative length leaves an empty
  // string.
  encoded.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return encoded;
}

}  // namespace orrin::accountserver
