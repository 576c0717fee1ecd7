/*
 * Reads RSA keys from PEM text through read-only memory BIOs, writes them back as PEM through
 * growable memory BIOs, and supplies unique_ptr deleters for the OpenSSL handles.
 */
#include "net/PemKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <climits>

namespace orrin::net {
namespace {

// Reading from memory must never fall back to OpenSSL's default callback, which would ask for a
// passphrase on the terminal of the host process.
int RefusePassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*userData*/) { return -1; }

[[nodiscard]] BioPtr ReadOnlyBio(std::string_view text) {
  // BIO_new_mem_buf takes an int length, hence the INT_MAX cap; the BIO reads the caller's bytes
  // in place, so `text` must outlive it.
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
    return nullptr;
  }
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

[[nodiscard]] EvpPkeyPtr OnlyRsa(EvpPkeyPtr key) {
  // A key of any other type is freed here as `key` goes out of scope.
  if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) {
    return nullptr;
  }
  return key;
}

// The whole content of a memory BIO as text.
[[nodiscard]] std::string BioText(BIO& bio) {
  char* data = nullptr;
  // BIO_CTRL_INFO on a memory BIO points `data` at its buffer; the bytes are copied out because
  // the buffer dies with the BIO.
  const long length = BIO_ctrl(&bio, BIO_CTRL_INFO, 0, &data);
  if (length <= 0 || data == nullptr) {
    return {};
  }
  return std::string(data, static_cast<size_t>(length));
}

}  // namespace

void EvpPkeyDeleter::operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
void EvpPkeyCtxDeleter::operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
// BIO_free_all also frees any BIO chained after this one.
void BioDeleter::operator()(BIO* bio) const noexcept { BIO_free_all(bio); }

EvpPkeyPtr ReadRsaPublicKey(std::string_view pem) {
  BioPtr bio = ReadOnlyBio(pem);
  if (!bio) {
    return nullptr;
  }
  return OnlyRsa(EvpPkeyPtr(PEM_read_bio_PUBKEY(bio.get(), nullptr, RefusePassphrase, nullptr)));
}

EvpPkeyPtr ReadRsaPrivateKey(std::string_view pem) {
  BioPtr bio = ReadOnlyBio(pem);
  if (!bio) {
    return nullptr;
  }
  return OnlyRsa(EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, RefusePassphrase, nullptr)));
}

EvpPkeyPtr GenerateRsaKey(unsigned bits) { return EvpPkeyPtr(EVP_RSA_gen(bits)); }

std::string PublicKeyPem(const EVP_PKEY& key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), &key) != 1) {
    return {};
  }
  return BioText(*bio);
}

std::string PrivateKeyPem(const EVP_PKEY& key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase callback are given, so the key is written unencrypted.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), &key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  return BioText(*bio);
}

}  // namespace orrin::net
