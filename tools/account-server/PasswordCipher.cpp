/*
 * Turns the Base64 password field back into clear text. Base64Decode validates and decodes the
 * text, DecryptPassword cuts the bytes into blocks of the key's size, and DecryptBlock undoes each
 * block's RSA PKCS#1 v1.5 encryption; the clear pieces are joined in order.
 */
#include "PasswordCipher.h"

#include "OpenSslOwners.h"

#include <openssl/rsa.h>

namespace orrin::accountserver {
namespace {

std::optional<std::string> DecryptBlock(EVP_PKEY* key, std::string_view block) {
  EvpPkeyCtxPtr context(EVP_PKEY_CTX_new(key, nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t length = 0;
  // The first call, with no output buffer, only reports the largest possible size; the second sets
  // length to the real plain-text size.
  if (EVP_PKEY_decrypt(context.get(), nullptr, &length, in, block.size()) <= 0) return std::nullopt;
  std::string plain(length, '\0');
  if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in, block.size()) <= 0) {
    return std::nullopt;
  }
  plain.resize(length);
  return plain;
}

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// True for whole groups of four Base64 characters with at most two "=" at the very end.
bool IsBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  // For a text of only "=" the search gives npos, and adding 1 wraps to 0.
  const size_t data = text.find_last_not_of('=') + 1;
  if (text.size() - data > 2) return false;
  for (size_t i = 0; i < data; ++i) {
    if (!IsBase64Character(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> Base64Decode(std::string_view text) {
  if (!IsBase64(text)) return std::nullopt;
  if (text.empty()) return std::string();
  // Every group of four characters decodes to three bytes, before padding is removed.
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts each "=" as a zero byte.
  const size_t padding = text.size() - (text.find_last_not_of('=') + 1);
  // A four-character text ending in "==" decodes to 3 bytes, and 2 are dropped, leaving 1.
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

std::optional<std::string> DecryptPassword(EVP_PKEY* key, std::string_view base64Text) {
  const auto cipher = Base64Decode(base64Text);
  // For an RSA key this is the modulus size k, the size of every encrypted block.
  const int keyBytes = EVP_PKEY_get_size(key);
  // An empty text decodes to no bytes and is refused here, not taken as an empty password.
  if (!cipher || cipher->empty() || keyBytes <= 0) return std::nullopt;
  const auto blockBytes = static_cast<size_t>(keyBytes);
  // A partial block anywhere rejects the whole text.
  if (cipher->size() % blockBytes != 0) return std::nullopt;
  std::string plain;
  for (size_t offset = 0; offset < cipher->size(); offset += blockBytes) {
    const auto block = DecryptBlock(key, std::string_view(*cipher).substr(offset, blockBytes));
    if (!block) return std::nullopt;
    plain += *block;
  }
  return plain;
}

}  // namespace orrin::accountserver
