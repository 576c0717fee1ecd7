#pragma once

// The server's side of the password fields: a client encrypts the UTF-8 password with the public
// key that /account/negotiate handed out, in blocks of at most k - 11 bytes, each block RSA with
// PKCS#1 v1.5 padding into k bytes, and sends the Base64 text of the concatenated blocks. This
// decrypts that text with the private key. The clear text is never logged. Thread-safe.

#include <openssl/evp.h>

#include <optional>
#include <string>
#include <string_view>

namespace orrin::accountserver {

// The clear password; nullopt when the text is not Base64 of whole k-byte blocks or a block does
// not decrypt with key.
[[nodiscard]] std::optional<std::string> DecryptPassword(EVP_PKEY* key, std::string_view base64Text);

// Standard Base64 (with "=" padding, no line breaks) to bytes; nullopt when it is not such a text.
[[nodiscard]] std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace orrin::accountserver
