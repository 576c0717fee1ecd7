#pragma once
// Block-wise RSA with PKCS#1 v1.5 padding, as the account server expects for passwords and as the
// token cache is stored.
//
// For a key of k bytes the plain bytes are cut into chunks of at most k - 11 bytes, each chunk is
// encrypted into one k-byte block, and the blocks are concatenated and Base64-encoded on one line.
// Decryption reverses this. Every failure gives the empty text; no function throws. Key and plain
// texts are never logged. Safe to call from any thread.

#include <string>
#include <string_view>

namespace orrin::net {

// Encrypts `plainBytes` with the RSA public key in `pemPublicKey` (SubjectPublicKeyInfo PEM).
// Empty when the key cannot be read, a block fails, or `plainBytes` is empty.
[[nodiscard]] std::string RsaEncryptBase64(std::string_view pemPublicKey, std::string_view plainBytes);

// Decrypts what RsaEncryptBase64 produced with the matching private key (PKCS#1 or PKCS#8 PEM).
// Empty when the key cannot be read, the text is not Base64, its length is not a whole number of
// k-byte blocks, or any block does not decrypt.
[[nodiscard]] std::string RsaDecryptBase64(std::string_view pemPrivateKey, std::string_view base64Text);

// Encrypts a password for the account server. `serverKeyBase64` is the server's key as handed out:
// the Base64 text of a PEM public key. Empty when either input is empty or the key cannot be read.
[[nodiscard]] std::string EncryptPassword(std::string_view serverKeyBase64, std::string_view password);

}  // namespace orrin::net
